// Static exchange evaluation for the strong search: the material balance of
// the captures on one square, each side taking with its least valuable
// piece, and either side free to stop. A nightrider attacks along a line of
// leap squares that must be empty up to the target; a piece that leaves a
// line in the exchange uncovers the rook, bishop, queen or nightrider
// behind it (x-rays).
#pragma once

#include "position/types.h"

// The exchange value of a piece code (nightrider 660, as the evaluation
// counts it; the king far above everything).
int see_value(int piece);
// Whether the exchange that move (a move of the side to move on the current
// position, not yet made) starts wins at least threshold centipawns.
bool see_ge(const Move &move, int threshold);
