// A copy of the whole position state, to prove that a function left the
// position as it found it.
#pragma once

#include <cstdint>

#include "position/position.h"
#include "position/types.h"

// Everything a game position is made of; make_move's scratch (piece-list
// slot 0, key_history past history_count, the per-ply save slots) is left out
// on purpose.
struct PositionSnapshot {
    int board[board_size];
    int piece_list[max_piece_slots];
    int square_slot[board_size];
    int piece_count;
    int white_king_square;
    int black_king_square;
    int side_to_move;
    int ep_square;
    int square_move_count[board_size];
    int white_castled;
    int black_castled;
    int fifty_count;
    int ply;
    HashKey position_key;
    int history_count;
    HashKey key_history[key_history_size];
    int non_pawn_count;
    bool captures_only;
    uint64_t piece_sets[piece_code_count];
    int material_sum;
    int kept_castling_rights;
};

// Copies the position state.
void take_snapshot(PositionSnapshot *snapshot);
// The name of the first part of the position state that differs from the
// snapshot, or nullptr when none does (EXPECT_STREQ(snapshot_difference(s),
// nullptr) names the part in its message).
const char *snapshot_difference(const PositionSnapshot &snapshot);
