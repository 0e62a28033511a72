// Coordinate notation and the perft node count.
#include "position/notation.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"

int64_t perft_nodes = 0;

void move_to_text(char *text, Move move) {
    // a square of the frame (or beyond it) has no name
    if (!is_playing_square(move.from) || !is_playing_square(move.to)) {
        std::memcpy(text, "xxxx", 5);
        return;
    }
    text[0] = static_cast<char>('a' + file_of(move.from));
    text[1] = static_cast<char>('1' + rank_of(move.from));
    text[2] = static_cast<char>('a' + file_of(move.to));
    text[3] = static_cast<char>('1' + rank_of(move.to));
    int length = 4;
    switch (move.promoted) {
    case 0:
        break;
    case white_knight:
    case black_knight:
        text[length++] = 'n';
        break;
    case white_rook:
    case black_rook:
        text[length++] = 'r';
        break;
    case white_bishop:
    case black_bishop:
        text[length++] = 'b';
        break;
    default:
        text[length++] = 'q';
        break;
    }
    text[length] = '\0';
}

int text_to_move(const char *text, Move *move) {
    const int saved_ep = ep_square;
    const HashKey saved_key = position_key;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    int found = 0;
    char candidate[8];
    for (int i = 0; i < count; ++i) {
        move_to_text(candidate, list[i]);
        if (std::strcmp(candidate, text) != 0) continue;
        make_move(list, i);
        ++ply;
        if (is_legal_move(list, i)) {
            *move = list[i];
            found = 1;
        }
        --ply;
        unmake_move(list, i);
        ep_square = saved_ep;
        position_key = saved_key;
    }
    return found;
}

namespace {

// Makes list[i], asks the full legality test and takes the move back.
int legal_by_making(MoveList list, int i, bool in_check) {
    const int saved_ep = ep_square;
    const HashKey saved_key = position_key;
    make_move(list, i);
    const int legal = is_legal_after(list, i, in_check);
    unmake_move(list, i);
    ep_square = saved_ep;
    position_key = saved_key;
    return legal;
}

} // namespace

int legal_move_count() {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const int own = side_to_move;
    const int king = own == white ? white_king_square : black_king_square;
    const int king_code = own == white ? white_king : black_king;
    int checker = 0;
    const int checkers = count_attackers(king, own ^ 1, &checker);
    // A move other than the king's must take the checking piece or stand
    // between it and the king on its line (none after a pawn or a single
    // leap): the squares of the ray from the king towards the checker,
    // nearer than the checker. Two checks leave the king's moves alone.
    const int check_step = checkers == 1 ? line_step(king, checker) : 0;
    const int check_distance = check_step != 0 ? (checker - king) / check_step : 0;
    // Out of check, a move can expose its own king only by leaving a line
    // on which the piece stands pinned, by moving the king itself, or by
    // taking en passant (two pawns leave their squares); castling must also
    // cross no attacked square. A pinned piece, en passant and castling are
    // made and tested in full.
    const uint64_t pinned = pinned_pieces(own);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        const Move &move = list[i];
        if (move.from == king && move.castle == castle_none) {
            // the king's target, with the king lifted off its square so that
            // it shades no line through it
            board[king] = empty;
            legal += !is_attacked(move.to, own ^ 1);
            board[king] = king_code;
        } else if (move.castle != castle_none || move.ep != 0 ||
                   (square_bits.bit[move.from] & pinned) != 0) {
            legal += legal_by_making(list, i, checkers != 0);
        } else if (checkers == 0) {
            ++legal;
        } else if (checkers == 1) {
            const int to = move.to;
            if (to == checker) {
                ++legal;
            } else if (check_step != 0 && line_step(king, to) == check_step &&
                       (to - king) / check_step < check_distance) {
                ++legal;
            }
        }
    }
    return legal;
}

int legal_move_count_by_making() {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    int legal = 0;
    for (int i = 0; i < count; ++i) {
        const int saved_ep = ep_square;
        const HashKey saved_key = position_key;
        make_move(list, i);
        legal += is_legal_move(list, i);
        unmake_move(list, i);
        ep_square = saved_ep;
        position_key = saved_key;
    }
    return legal;
}

void perft(int depth) {
    // Depth 0 counts nothing; a line may not outgrow the per-ply tables.
    if (depth <= 0 || ply >= max_ply || history_count >= key_history_size - 1) return;
    assert(position_is_ok());
    // the last ply is counted, not played; the checked build plays it too
    if (depth == 1) {
        const int legal = legal_move_count();
        assert(legal == legal_move_count_by_making());
        perft_nodes += legal;
        return;
    }
    const int saved_ep = ep_square;
    const HashKey saved_key = position_key;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const int own_king = side_to_move == white ? white_king_square : black_king_square;
    const bool in_check = is_attacked(own_king, side_to_move ^ 1);
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        if (is_legal_after(list, i, in_check)) {
            ++perft_nodes;
            // the inner level saves its fifty-move counters one ply further on
            ++ply;
            perft(depth - 1);
            --ply;
        }
        unmake_move(list, i);
        ep_square = saved_ep;
        position_key = saved_key;
    }
}
