// Playing a move on the global position and taking it back.
#pragma once

#include "position/types.h"

// Plays list[i]; writes the captured slot into list[i].
void make_move(MoveList list, int i);
// Takes list[i] back; position_key and ep_square are left to the caller.
void unmake_move(MoveList list, int i);
// What a null move changes and unmake_null_move puts back.
struct NullMoveUndo {
    HashKey key; // position_key before the pass
    int ep;      // ep_square before the pass
};
// Passes the turn inside the search (the null move): the fifty count and the
// repetition history grow as for a move, the key changes side and drops its
// e.p. square, and the search goes one ply deeper.
void make_null_move(NullMoveUndo *undo);
// Takes the null move back.
void unmake_null_move(const NullMoveUndo &undo);
// Plays a move of the game itself, which is never taken back, and renumbers
// the piece list (captured slots are dropped).
void make_game_move(Move move);
