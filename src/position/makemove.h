// Playing a move on the global position and taking it back.
#pragma once

#include "position/types.h"

// Plays list[i]; writes the captured slot into list[i].
void make_move(MoveList list, int i);
// Takes list[i] back; position_key and ep_square are left to the caller.
void unmake_move(MoveList list, int i);
// Plays a move of the game itself, which is never taken back, and renumbers
// the piece list (captured slots are dropped).
void make_game_move(Move move);
