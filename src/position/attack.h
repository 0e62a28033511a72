// Square attacks and the legality of a move just made.
#pragma once

#include "position/types.h"

// 1 when a piece of colour (lowest bit: 1 white, 0 black) attacks square.
int is_attacked(int square, int colour);
// 1 when list[i], just made, left the mover's king safe (castling: the
// king's three squares unattacked).
int is_legal_move(MoveList list, int i);
// 1 when none of the king's three squares of this castling is attacked.
int castle_path_safe(int castle_kind);
