// The search: think, iterative deepening, the open search of analysis and
// pondering, and the short search of a hint (their shared state: shared.h).
#pragma once

#include "position/types.h"
#include "search/shared.h"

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
// The same with a node budget instead of a depth: iterations up to the
// deepest are searched until about nodes nodes are counted (the limit is
// looked at with the clock, every few thousand nodes, from depth 4 on); the
// last complete iteration's move. node_limit is 0 again afterwards.
Move search_fixed_nodes(int64_t nodes);
// A search without a clock (analysis, pondering): iterative deepening of the
// current position up to depth_limit that stops as soon as input is waiting
// (xboard mode) and can then go on from the iteration it was in. It keeps
// its own start time and node counts, so that the last think's figures and
// the game's result stay as they were.
// Starts an open search of the current position: counters zero, the clock
// from now, the ordering tables cleared, depth 1 next.
void start_open_search();
// Runs the open search until input is waiting or it has ended; true once it
// has ended (its last depth, a mate found, or a finished game at the root).
bool continue_open_search();
// True when the open search has ended.
bool open_search_finished();
// Writes the open search's status line: "stat01: <centiseconds> <nodes>
// <depth> <moves left> <total moves>".
void print_open_search_status();
// A quick search of the current position for a suggestion: depths 1 to 3 in
// full, deeper ones while centiseconds last (in xboard mode also until a line
// arrives). No thinking lines; the node counters, the last line and the
// expected reply, the scores and game_result of the last think stay as they
// were. The best move, or
// no_move when the position has no legal move.
Move short_search(int centiseconds);
