// Pseudo-legal move generation, nightriders included.
#pragma once

#include "position/types.h"

// Appends the pseudo-legal moves of side_to_move to list from index *count on
// and raises *count; with captures_only set, only captures and promotions.
void generate_moves(MoveList list, int *count);
