// The search: think, iterative deepening, the thinking output, and the state
// the root, alpha-beta and quiescence searches share.
#pragma once

#include <cstdint>

#include "game/game.h"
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

// The line of the last accepted iteration: the root position's key and the
// line's first two moves (no_move where it is shorter), for "hint".
extern HashKey last_line_key;
extern Move last_line[2];

extern Move pv_table[max_ply][max_ply]; // triangular principal-variation table
extern int pv_length[max_ply];

// The engine's move for the current position (a book move or the search's),
// or no_move when the game is already over at the root (game_result says why).
Move think();
// Clears the principal-variation table, the history and the killers.
void clear_search_tables();
// Iterative deepening from depth 1 to max_depth; with timed set the clock
// and the two-thirds rule apply, otherwise every iteration is searched in
// full. Returns the move of the last accepted iteration.
Move iterate(int max_depth, bool timed);
// think without the book and the clock: the node counters are zeroed, the
// tables cleared and depths 1 to depth searched (the bench's entry point).
Move search_fixed_depth(int depth);
// A quick search of the current position for a suggestion: depths 1 to 3 in
// full, deeper ones while centiseconds last (in xboard mode also until a line
// arrives). No thinking lines; the node counters, the last line, the scores
// and game_result of the last think stay as they were. The best move, or
// no_move when the position has no legal move.
Move short_search(int centiseconds);
// One thinking line for score (xboard or console form) on standard output.
void print_thinking(int score);
