// Legal moves of the current position, for referees, fuzzers and tests.
#pragma once

#include "position/types.h"

// Fills legal with the legal moves of the side to move, in generation order,
// and returns their number; the position is left as it was.
int legal_moves(MoveList legal);
