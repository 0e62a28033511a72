// The state every search shares: the node counters, the iteration and its
// root scores, the stop flag, the principal-variation table, what the last
// line leaves for "hint" and pondering, and the thinking output. The design's
// search (root, alpha-beta, quiescence), the strong search, the tables at the
// root and the think loop all read and write it here, so none of them has to
// reach into another's file for it.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "platform/platform.h"
#include "position/types.h"

constexpr int max_iterations = 30; // deepest iteration of a think

extern int64_t node_count;       // nodes of the last think
extern int64_t qnode_count;      // quiescence nodes of the last think
extern int iteration_depth;      // current iteration, 1..30
extern int root_score;           // best root score of the running iteration
extern int previous_root_score;  // root score of the last accepted iteration
extern int root_non_pawn_count;  // non_pawn_count at the start of the iteration
extern bool stop_search;         // raised by the time and input check
extern bool iteration_discarded; // the stop came during the first root move
extern bool score_dropped;       // a new best root move fell 40 below the previous score
extern int depth_limit;          // deepest iteration of every think ("sd"), 1..30
extern int root_moves_searched;  // legal root moves finished in the running iteration
extern Move expected_reply;      // the reply the last accepted line expects, or no_move
extern int last_think_score;     // score of the last think's search, for its side to move
extern bool last_think_searched; // a think has searched since the game began (not the book)
extern WallTime start_time;      // taken by the driver just before think; origin of its times

// The last accepted iteration of any search (a think, analysis, pondering):
// the key of its root and the first move of its line, for "hint".
extern HashKey last_line_key;
extern Move last_line_move;

extern Move pv_table[max_ply][max_ply]; // triangular principal-variation table
extern int pv_length[max_ply];

// One thinking line for score (xboard or console form) on standard output.
void print_thinking(int score);
// The same line with a note after the moves ("(Table: draw)").
void print_thinking_with(int score, const char *note);

// Which search a think, an analysis or a hint runs: the design's (the
// default) or the strong one ("-search", the "Search" option).
enum SearchChoice : int {
    search_design = 0,
    search_strong = 1,
};
extern int search_choice;

// The game-end rules of the root, for every search. Before the moves: a
// threefold repetition or a dead position ends the game (game_result set,
// root_score 0, no line); true then.
bool root_game_already_over();
// After the moves, from whether a legal move was searched, whether the side
// to move stands in check, the best score and move: checkmate or stalemate
// when there was no legal move, the fifty-move rule (no move then), and the
// flag of a move that mates at once. Returns the move to play.
Move finish_root_search(bool searched, bool in_check, int best, Move best_move);
