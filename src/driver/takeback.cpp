// Game moves and taking them back. Every game move is recorded with what
// unmake_move leaves to its caller (the en-passant square, the fifty-move
// counter of the move before) and with the side to move, the game result
// and the position key before it, so that a take-back restores the position
// exactly. The record of the n-th game move since the game began sits at
// index n - 1, beside the entry the move pushed onto key_history.
#include "driver/takeback.h"

#include "driver/driver.h"
#include "driver/edit.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/position.h"
#include "search/search.h"

namespace {
struct GameMove {
    Move move;   // the move, with what it captured
    int side;    // side_to_move before the move
    int ep;      // ep_square before the move
    int fifty;   // fifty_count before the move
    int result;  // game_result before the move
    HashKey key; // position_key before the move
};
GameMove game_moves[key_history_size];
} // namespace

void record_game_move(Move move) {
    GameMove &record = game_moves[history_count];
    // the move as the generator made it, with what it captures; no slot (the
    // piece list is renumbered after every game move, so slot numbers go
    // stale: a take-back gives the piece a fresh one)
    record.move = move;
    record.move.captured_slot = 0;
    record.side = side_to_move;
    record.ep = ep_square;
    record.fifty = fifty_count;
    record.result = game_result;
    record.key = position_key;
    make_game_move(move);
}

bool take_back_moves(int count) {
    if (count < 1 || history_count < count || illegal_position) return false;
    for (int i = 0; i < count; ++i) {
        const GameMove &record = game_moves[history_count - 1];
        MoveList list;
        list[0] = record.move;
        // A captured piece comes back into a fresh slot above the others,
        // so that the piece list stays whole through unmake_move.
        if (record.move.captured != empty)
            list[0].captured_slot = static_cast<uint8_t>(open_piece_slot(record.move.captured));
        // the board, the counters, the castled flags, the king squares and
        // the history count come back from unmake_move, the rest from the
        // record; the piece list is renumbered from the board
        ply = 0;
        unmake_move(list, 0);
        position_key = record.key;
        side_to_move = record.side;
        ep_square = record.ep;
        fifty_count = record.fifty;
        game_result = record.result;
        rebuild_piece_list();
    }
    return true;
}
