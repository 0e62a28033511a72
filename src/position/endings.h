// What the material on the board says about how the game can end: how many
// men stand on it, and whether mate has become impossible for both sides.
#pragma once

#include <cstdint>

// The dark squares as bits of piece_sets (a1 = bit 0 is dark).
constexpr uint64_t dark_squares = 0xAA55AA55AA55AA55ull;

// Men on the board, kings and pawns included, counted from piece_sets.
int men_on_board();
// Whether no sequence of legal moves by either side can end in mate: bare
// kings, a king and one nightrider against a bare king, or kings and
// bishops alone with every bishop on squares of one colour.
bool is_dead_position();
