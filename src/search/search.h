// The search: think, root, alpha-beta, quiescence, ordering, time control.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "position/types.h"

// game_result codes.
enum GameResult : int {
    result_none = 0,
    result_stalemate = 1,
    result_black_mates = 2,
    result_white_mates = 3,
    result_fifty_moves = 4,
    result_repetition = 5,
};

// Time-control state; times in centiseconds.
extern int moves_per_control;      // moves per control, 0 = whole game with increment
extern int minutes_per_game;       // minutes per control (as read by "level")
extern int base_time;              // the control's base time in centiseconds (minutes:seconds aware)
extern int time_increment;         // increment per move
extern int engine_clock;           // the engine's remaining time
extern int opponent_clock;         // the opponent's remaining time
extern int time_bank;              // time carried between moves in moves-per-control mode
extern int time_for_move;          // allotment of the current move
extern bool may_extend_time;       // the one doubling of time_for_move is still available
extern WallTime start_time;        // taken by the driver just before think

extern int game_result;            // GameResult of the current game
extern bool post_thinking;         // print thinking lines
extern int64_t node_count;         // nodes of the last think
extern int64_t qnode_count;        // quiescence nodes of the last think
extern int iteration_depth;        // current iteration, 1..30
extern int root_score;             // best root score of the running iteration
extern int previous_root_score;    // root score of the last accepted iteration
extern int root_non_pawn_count;    // non_pawn_count at the start of the iteration
extern bool stop_search;           // raised by the time and input check
extern bool iteration_discarded;   // the stop came during the first root move
extern bool score_dropped;         // a new best root move fell 40 below the previous score

extern Move pv_table[max_ply][max_ply];  // triangular principal-variation table
extern int pv_length[max_ply];

// The engine's move for the current position (a book move or the search's),
// or no_move when the game is already over at the root (game_result says why).
Move think();
