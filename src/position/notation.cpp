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

void perft(int depth) {
    // Depth 0 counts nothing; a line may not outgrow the per-ply tables.
    if (depth <= 0 || ply >= max_ply || history_count >= key_history_size - 1) return;
    assert(position_is_ok());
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
