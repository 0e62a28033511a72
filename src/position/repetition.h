// Repetitions by the rules of chess. Two positions are the same when the
// same side is to move, the same pieces stand on the same squares, the same
// castling rights stand and the same en-passant captures are possible.
//
// position_key does not say quite that: it carries the en-passant term after
// every double step, whether or not a pawn can take en passant, and its
// castling terms follow the king alone (a rook that leaves its corner and
// comes back leaves the key as it was). The table and the book are keyed by
// position_key, so it stays; key_history instead holds the repetition keys
// below, and every repetition test compares those.
#pragma once

#include "position/keys.h"
#include "position/position.h"
#include "position/types.h"

// Whether the side to move has a legal en-passant capture.
bool en_passant_possible();

// Whether a pawn of the side to move stands beside the pawn whose double
// step passed over ep_square (which must be set): the cheap first half of
// en_passant_possible, which most double steps fail.
inline bool en_passant_pawn_beside() {
    const int own_pawn = side_to_move == white ? white_pawn : black_pawn;
    const int stepped = side_to_move == white ? ep_square - 12 : ep_square + 12;
    return board[stepped - 1] == own_pawn || board[stepped + 1] == own_pawn;
}

// The castling rights the rules give: bit 0 white short, 1 white long,
// 2 black short, 3 black long. A right stands while its king and its rook
// stand on their first squares and have never left them (nor has anything
// been taken there), as the move generator sees it. make_move keeps them in
// kept_castling_rights; this is the count from the board.
inline int castling_rights_of_board() {
    const int *moved = square_move_count;
    const bool white_king_home = board[e1] == white_king && moved[e1] == 0;
    const bool black_king_home = board[e8] == black_king && moved[e8] == 0;
    auto rook_home = [moved](int square, int rook) {
        return board[square] == rook && moved[square] == 0;
    };
    int rights = 0;
    if (white_king_home) {
        if (rook_home(h1, white_rook)) rights |= 1;
        if (rook_home(a1, white_rook)) rights |= 2;
    }
    if (black_king_home) {
        if (rook_home(h8, black_rook)) rights |= 4;
        if (rook_home(a8, black_rook)) rights |= 8;
    }
    return rights;
}

// The rights a move keeps when it starts or ends on a square: a move from or
// to a king's first square ends both rights of that side, one from or to a
// rook's first square the right of that rook. Every other square of a move
// (the castling rook's target, the pawn taken en passant) lies off these six,
// and no move gives a right back, so the rights after a move are the rights
// before it masked by the squares of its origin and target.
struct CastlingKeep {
    uint8_t mask[board_size];
};
constexpr CastlingKeep build_castling_keep() {
    CastlingKeep t{};
    for (int s = 0; s < board_size; ++s)
        t.mask[s] = 15;
    t.mask[e1] = 15 & ~3;
    t.mask[h1] = 15 & ~1;
    t.mask[a1] = 15 & ~2;
    t.mask[e8] = 15 & ~12;
    t.mask[h8] = 15 & ~4;
    t.mask[a8] = 15 & ~8;
    return t;
}
inline constexpr CastlingKeep castling_keep = build_castling_keep();

// The key of the current position for the repetition rules: position_key
// without its en-passant term when no en-passant capture is possible, with
// the castling rights mixed in. Equal for two positions of one game exactly
// when the rules call them the same (position_key's castling terms change
// only when a right is lost, so they never tell apart two positions the
// rules call the same).
inline HashKey repetition_key() {
    HashKey key = position_key;
    if (ep_square != 0 && (!en_passant_pawn_beside() || !en_passant_possible()))
        xor_key(key, ep_keys[ep_square]);
    const uint32_t rights = static_cast<uint32_t>(kept_castling_rights);
    key.low ^= rights * 0x9E3779B1u;
    key.high ^= rights * 0x85EBCA77u;
    return key;
}

// Earlier occurrences of the current position, whose repetition_key is key:
// the entries key_history[newest], [newest - 2], ... back to the position
// after the last capture or pawn move, counted up to `enough`.
int earlier_occurrences(const HashKey &key, int newest, int enough);

// Whether the current position stands on the board for the third time: two
// earlier occurrences with the same side to move since the last capture or
// pawn move. The one threefold test of the root search, of the engine's move
// and of the referees.
inline bool is_threefold_repetition() {
    return fifty_count >= 6 && earlier_occurrences(repetition_key(), history_count - 2, 2) >= 2;
}
