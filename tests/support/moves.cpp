// Legal moves of the current position, for referees, fuzzers and tests.
#include "support/moves.h"

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

int legal_moves(MoveList legal) {
    MoveList list;
    int count = 0, legal_count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        ++ply;
        const bool ok = is_legal_move(list, i) != 0;
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
        if (ok) legal[legal_count++] = list[i];
    }
    return legal_count;
}

std::string text_of(Move move) {
    char text[8];
    move_to_text(text, move);
    return text;
}

bool side_to_move_in_check() {
    const int king = side_to_move == white ? white_king_square : black_king_square;
    return is_attacked(king, side_to_move ^ 1) != 0;
}

bool play_game_move(const char *text) {
    Move move;
    if (!text_to_move(text, &move)) return false;
    make_game_move(move);
    return true;
}

bool dead_position() {
    int nightriders = 0;
    int bishops[2] = {0, 0}; // by square colour: 0 dark, 1 light
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file) {
            const int piece = board[square_of(file, rank)];
            if (piece == empty || piece == white_king || piece == black_king) continue;
            if (piece == white_knight || piece == black_knight)
                ++nightriders;
            else if (piece == white_bishop || piece == black_bishop)
                ++bishops[(file + rank) % 2];
            else
                return false; // a pawn, a rook or a queen
        }
    if (nightriders > 0) return nightriders == 1 && bishops[0] + bishops[1] == 0;
    return bishops[0] == 0 || bishops[1] == 0;
}
