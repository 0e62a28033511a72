// Legal moves of the current position, for referees, fuzzers and tests.
#include "support/moves.h"

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"

// Finds the legal moves by making each generated move on the global board, asking is_legal_move
// and taking it back; the check test and the move text conversion work on that same position,
// which play_game_move changes for good.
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
        // The key and the en-passant square go back to the copies taken before the loop, so that
        // every move is tried from the same state.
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
