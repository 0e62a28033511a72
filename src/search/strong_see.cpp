// Static exchange evaluation on the mailbox board. The pieces that take part
// are lifted off the board one by one while the exchange is worked out, so
// that every line walk sees the pieces behind them, and put back at the end.
#include "search/strong_see.h"

#include <bit>
#include <cstdint>

#include "position/attack.h"
#include "position/directions.h"
#include "position/material.h"
#include "position/position.h"

namespace {

constexpr int king_see_value = 20000;

constexpr int see_values[piece_code_count] = {
    0,          pawn_value, pawn_value,  knight_value, knight_value, king_see_value, king_see_value,
    rook_value, rook_value, queen_value, queen_value,  bishop_value, bishop_value,   0,
};

// The square of the least valuable piece of colour that attacks square on
// the board as it stands now, 0 for none. line_pieces: the colour's line
// pieces on a line of their kind through square (line_pieces_toward), which
// the exchange does not change: a lifted piece is only gone from the board.
int least_valuable_attacker(int square, int colour, uint64_t line_pieces) {
    const bool white_side = colour == white;
    const int pawn = white_side ? white_pawn : black_pawn;
    // a white pawn attacks upward, so it stands below the square
    const int below = white_side ? -11 : 11;
    const int below2 = white_side ? -13 : 13;
    if (board[square + below] == pawn) return square + below;
    if (board[square + below2] == pawn) return square + below2;
    if (line_pieces != 0) {
        // by value: bishop 325, rook 500, nightrider 660, queen 900
        const int by_value[4] = {
            white_side ? white_bishop : black_bishop, white_side ? white_rook : black_rook,
            white_side ? white_knight : black_knight, white_side ? white_queen : black_queen};
        for (const int piece : by_value) {
            const uint64_t squares = line_pieces & piece_sets[piece];
            if (squares == 0) continue;
            const int from = first_line_attacker(square, piece, squares);
            if (from != 0) return from;
        }
    }
    const int king = white_side ? white_king : black_king;
    for (int d : queen_directions)
        if (board[square + d] == king) return square + d;
    return 0;
}

} // namespace

int see_value(int piece) {
    return see_values[piece];
}

bool see_ge(const Move &move, int threshold) {
    if (move.castle != castle_none) return threshold <= 0;
    const int to = move.to;
    const int mover = board[move.from];
    const int mover_colour = mover & 1;
    const int captured = move.captured == empty ? 0 : see_values[move.captured];
    const int promotion = move.promoted != 0 ? see_values[move.promoted] - pawn_value : 0;
    const int standing = move.promoted != 0 ? see_values[move.promoted] : see_values[mover];

    int swap = captured + promotion - threshold;
    if (swap < 0) return false;
    swap = standing - swap;
    if (swap <= 0) return true;

    // lifted pieces, put back at the end
    int lifted_square[40];
    int lifted_piece[40];
    int lifted = 0;
    auto lift = [&](int square) {
        lifted_square[lifted] = square;
        lifted_piece[lifted] = board[square];
        ++lifted;
        board[square] = empty;
    };
    lift(move.from);
    if (move.ep != 0) lift(mover_colour == white ? to - 12 : to + 12);

    // each side's line pieces that may take part, found once, the mover's
    // only when the other side has taken back
    uint64_t line_pieces[2] = {0, 0};
    bool lines_known[2] = {false, false};
    auto lines_of = [&](int colour) {
        if (!lines_known[colour]) {
            line_pieces[colour] = line_pieces_toward(to, colour);
            lines_known[colour] = true;
        }
        return line_pieces[colour];
    };
    int side = mover_colour;
    int result = 1;
    for (;;) {
        side ^= 1;
        const int at = least_valuable_attacker(to, side, lines_of(side & 1));
        if (at == 0) break;
        result ^= 1;
        const int value = see_values[board[at]];
        if (value == king_see_value) {
            // the king takes only when nothing of the other side is left to retake
            if (least_valuable_attacker(to, side ^ 1, lines_of((side ^ 1) & 1)) != 0) result ^= 1;
            break;
        }
        swap = value - swap;
        if (swap < result) break;
        lift(at);
        if (lifted >= 38) break;
    }
    while (lifted > 0) {
        --lifted;
        board[lifted_square[lifted]] = lifted_piece[lifted];
    }
    return result != 0;
}
