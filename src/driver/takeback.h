// Game moves as the driver plays them, recorded so that they can be taken back.
#pragma once

#include "position/types.h"

// Plays a game move of the opponent or the engine (make_game_move) and
// records it for take-backs.
void record_game_move(Move move);
// Takes back the last count game moves, restoring the position exactly as it
// was before them; false, with nothing changed, when there are fewer.
bool take_back_moves(int count);
