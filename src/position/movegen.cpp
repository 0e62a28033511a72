// Pseudo-legal move generation. Pieces are visited in piece-list slot order
// and each piece emits its moves in a fixed direction order; the search's
// move ordering keeps that order among equal scores, so it matters.
#include "position/movegen.h"

#include "position/position.h"

namespace {

// Directions, in generation order. +12 is one rank up, +1 one file right.
constexpr int bishop_directions[4] = {13, -13, 11, -11};
constexpr int rook_directions[4] = {12, -12, 1, -1};
constexpr int queen_directions[8] = {13, -13, 11, -11, 12, -12, 1, -1};
// The nightrider repeats a knight leap: +10 = up one, left two; +14 = up
// one, right two; +23 = up two, left one; +25 = up two, right one.
constexpr int nightrider_directions[8] = {10, -10, 14, -14, 23, -23, 25, -25};

inline void push(Move *list, int &n, int ep, int from, int to, int captured, int promoted,
                 int castle) {
    list[n++] = Move{static_cast<uint8_t>(ep),       static_cast<uint8_t>(from),
                     static_cast<uint8_t>(to),       static_cast<uint8_t>(captured),
                     static_cast<uint8_t>(promoted), static_cast<uint8_t>(castle),
                     0};
}

// An enemy of the mover on a square that is known not to be empty.
inline bool is_enemy(int code, bool white_mover) {
    return white_mover ? (code != off_board && !(code & 1)) : (code & 1) != 0;
}

// Walks every line of a slider or nightrider: quiet moves over empty
// squares (unless captures only), then a capture of the first enemy piece.
// The frame stops every line.
inline void add_lines(Move *list, int &n, int from, const int *directions, int direction_count,
                      bool white_mover) {
    const bool quiet = !captures_only;
    for (int k = 0; k < direction_count; ++k) {
        const int d = directions[k];
        int to = from + d;
        while (board[to] == empty) {
            if (quiet) push(list, n, 0, from, to, empty, 0, castle_none);
            to += d;
        }
        if (is_enemy(board[to], white_mover)) push(list, n, 0, from, to, board[to], 0, castle_none);
    }
}

inline void add_promotions(Move *list, int &n, int from, int to, int captured, bool white_mover) {
    if (white_mover) {
        push(list, n, 0, from, to, captured, white_queen, castle_none);
        push(list, n, 0, from, to, captured, white_rook, castle_none);
        push(list, n, 0, from, to, captured, white_knight, castle_none);
        push(list, n, 0, from, to, captured, white_bishop, castle_none);
    } else {
        push(list, n, 0, from, to, captured, black_queen, castle_none);
        push(list, n, 0, from, to, captured, black_rook, castle_none);
        push(list, n, 0, from, to, captured, black_knight, castle_none);
        push(list, n, 0, from, to, captured, black_bishop, castle_none);
    }
}

inline void add_king_step(Move *list, int &n, int from, int to) {
    const int target = board[to];
    if (target == off_board) return;
    if (target == empty) {
        if (!captures_only) push(list, n, 0, from, to, empty, 0, castle_none);
        return;
    }
    if ((target & 1) != (board[from] & 1)) push(list, n, 0, from, to, target, 0, castle_none);
}

inline void add_king_moves(Move *list, int &n, int from, bool white_mover) {
    for (int d : queen_directions) add_king_step(list, n, from, from + d);
    if (captures_only) return;
    if (white_mover) {
        if (from != e1 || square_move_count[e1] != 0) return;
        if (square_move_count[h1] == 0 && board[h1] == white_rook && board[f1] == empty &&
            board[g1] == empty)
            push(list, n, 0, e1, g1, empty, 0, castle_white_short);
        if (square_move_count[a1] == 0 && board[a1] == white_rook && board[b1] == empty &&
            board[c1] == empty && board[d1] == empty)
            push(list, n, 0, e1, c1, empty, 0, castle_white_long);
    } else {
        if (from != e8 || square_move_count[e8] != 0) return;
        if (square_move_count[h8] == 0 && board[h8] == black_rook && board[f8] == empty &&
            board[g8] == empty)
            push(list, n, 0, e8, g8, empty, 0, castle_black_short);
        if (square_move_count[a8] == 0 && board[a8] == black_rook && board[b8] == empty &&
            board[c8] == empty && board[d8] == empty)
            push(list, n, 0, e8, c8, empty, 0, castle_black_long);
    }
}

// A pawn of either colour: forward is +12 for white and -12 for black; the
// captures come right then left as seen from white (+13, +11 / -13, -11).
inline void add_pawn_moves(Move *list, int &n, int from, bool white_mover) {
    const int forward = white_mover ? 12 : -12;
    const int capture_a = white_mover ? 13 : -13;
    const int capture_b = white_mover ? 11 : -11;
    const int rank = rank_of(from) + 1;
    const int start_rank = white_mover ? 2 : 7;
    const int last_step_rank = white_mover ? 7 : 2;
    const int enemy_pawn = white_mover ? black_pawn : white_pawn;
    const bool promoting = rank == last_step_rank;

    // double step
    if (rank == start_rank && !captures_only && board[from + forward] == empty &&
        board[from + 2 * forward] == empty)
        push(list, n, 0, from, from + 2 * forward, empty, 0, castle_none);
    // captures
    const int captures[2] = {capture_a, capture_b};
    for (int d : captures) {
        const int to = from + d;
        const int target = board[to];
        if (target != empty && is_enemy(target, white_mover)) {
            if (promoting)
                add_promotions(list, n, from, to, target, white_mover);
            else
                push(list, n, 0, from, to, target, 0, castle_none);
        }
    }
    // en passant
    if (ep_square != 0) {
        if (ep_square == from + capture_a) push(list, n, 1, from, ep_square, enemy_pawn, 0, 0);
        if (ep_square == from + capture_b) push(list, n, 1, from, ep_square, enemy_pawn, 0, 0);
    }
    // single step; promotions count as captures-only moves too
    const int to = from + forward;
    if (board[to] == empty) {
        if (promoting)
            add_promotions(list, n, from, to, empty, white_mover);
        else if (!captures_only)
            push(list, n, 0, from, to, empty, 0, castle_none);
    }
}

} // namespace

void generate_moves(MoveList list, int *count) {
    int n = *count;
    const bool white_mover = side_to_move != 0;
    const int own = white_mover ? 1 : 0;
    for (int slot = 1; slot <= piece_count; ++slot) {
        const int from = piece_list[slot];
        if (from == 0) continue;
        const int code = board[from];
        if ((code & 1) != own) continue;
        switch (code) {
        case white_pawn:
        case black_pawn:
            add_pawn_moves(list, n, from, white_mover);
            break;
        case white_knight:
        case black_knight:
            add_lines(list, n, from, nightrider_directions, 8, white_mover);
            break;
        case white_bishop:
        case black_bishop:
            add_lines(list, n, from, bishop_directions, 4, white_mover);
            break;
        case white_rook:
        case black_rook:
            add_lines(list, n, from, rook_directions, 4, white_mover);
            break;
        case white_queen:
        case black_queen:
            add_lines(list, n, from, queen_directions, 8, white_mover);
            break;
        case white_king:
        case black_king:
            add_king_moves(list, n, from, white_mover);
            break;
        default:
            break;
        }
    }
    *count = n;
}
