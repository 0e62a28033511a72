// Iterative deepening, fixed-depth searches and the thinking output.
#pragma once

#include "position/types.h"

constexpr int max_iterations = 30; // deepest iteration of a think

// Clears the principal-variation table, the history and the killers.
void clear_search_tables();
// Iterative deepening from depth 1 to max_depth; with timed set the clock
// and the two-thirds rule apply, otherwise every iteration is searched in
// full. Returns the move of the last accepted iteration.
Move iterate(int max_depth, bool timed);
// think without the book and the clock: the node counters are zeroed, the
// tables cleared and depths 1 to depth searched (the bench's entry point).
Move search_fixed_depth(int depth);
// One thinking line for score (xboard or console form) on standard output.
void print_thinking(int score);
