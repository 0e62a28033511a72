// Pseudo-legal move generation, nightriders included.
#pragma once

#include "position/types.h"

// Appends the pseudo-legal moves of side_to_move to list from index *count on
// and raises *count; with captures_only set, only captures and promotions.
void generate_moves(MoveList list, int *count);
// Appends the quiet moves of side_to_move (no capture, no promotion;
// castling included), in the order generate_moves emits them.
void generate_quiet_moves(MoveList list, int *count);
// Whether generate_moves would emit a move from one square to another with
// this promotion (0 for none) in the current position; if so, *move is its
// record as generated. Checks a remembered move (the table's, a killer)
// without generating the list.
bool find_move(int from, int to, int promoted, Move *move);
