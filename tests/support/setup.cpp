// Test positions set up directly on the board, and their colour mirrors.
#include "support/setup.h"

#include "position/fen.h"
#include "position/keys.h"
#include "position/position.h"

// Builds test positions by writing the global board variables and then deriving the rest from
// them. A set-up runs in a fixed order: clear_position, place_piece for each piece, then
// finish_position, which rebuilds piece list and key; both forms of set_position follow it. Later
// edits such as mark_moved end in refresh_key, without which the key would no longer match the
// board. mirror_position transforms the position that stands and rebuilds the same derived data.
void clear_position() {
    init_hash_keys();
    for (int s = 0; s < board_size; ++s) {
        board[s] = is_playing_square(s) ? empty : off_board;
        square_slot[s] = 0;
        square_move_count[s] = 0;
    }
    for (int i = 0; i < max_piece_slots; ++i)
        piece_list[i] = 0;
    piece_count = 0;
    colour_slot_count[black] = 0;
    colour_slot_count[white] = 0;
    white_king_square = 0;
    black_king_square = 0;
    side_to_move = white;
    ep_square = 0;
    white_castled = 0;
    black_castled = 0;
    fifty_count = 0;
    ply = 0;
    history_count = 0;
    non_pawn_count = 0;
    captures_only = false;
    position_key = {0, 0};
}

// Piece list, counts and key are stale until finish_position runs.
void place_piece(int square, int piece) {
    board[square] = piece;
    if (piece == white_king) white_king_square = square;
    if (piece == black_king) black_king_square = square;
}

int count_non_pawn_pieces() {
    int n = 0;
    for (int s = first_square; s <= last_square; ++s) {
        const int code = board[s];
        if (code == off_board || code == empty) continue;
        if (code != white_pawn && code != black_pawn && code != white_king && code != black_king)
            ++n;
    }
    return n;
}

// The castling rights come first because the key includes them.
void refresh_key() {
    refresh_castling_rights();
    position_key = compute_position_key();
}

void finish_position(int side) {
    side_to_move = side;
    non_pawn_count = count_non_pawn_pieces();
    rebuild_piece_list();
    refresh_key();
}

bool set_position(const char *placement, int side) {
    clear_position();
    int rank = 7;
    int file = 0;
    bool ok = true;
    for (const char *p = placement; ok && *p != '\0' && *p != ' '; ++p) {
        if (*p == '/') {
            // A rank must be complete when its slash comes: "4k3" counts 4 + 1 + 3 = 8. Requiring
            // rank > 0 refuses a ninth rank.
            ok = file == 8 && rank > 0;
            --rank;
            file = 0;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
            ok = file <= 8;
        } else {
            const int piece = piece_of_fen_letter(*p);
            // Tested before placing, so a ninth piece in a rank never reaches square_of.
            ok = piece != 0 && file < 8;
            if (ok) place_piece(square_of(file, rank), piece);
            ++file;
        }
    }
    // Rank 0 with file 8 means that the last rank was reached and filled; a text that stops early
    // fails here.
    if (!ok || rank != 0 || file != 8) {
        clear_position();
        return false;
    }
    finish_position(side);
    return true;
}

void set_position(std::initializer_list<PlacedPiece> pieces, int side) {
    clear_position();
    for (const PlacedPiece &p : pieces)
        place_piece(p.square, p.piece);
    finish_position(side);
}

void mark_moved(std::initializer_list<int> squares) {
    for (int s : squares)
        ++square_move_count[s];
    refresh_key();
}

void mirror_position() {
    // Copies are needed because each square and its mirror exchange contents. The first loop also
    // carries over the frame, which the second one skips.
    int mirrored_board[board_size];
    int mirrored_counts[board_size];
    for (int s = 0; s < board_size; ++s) {
        mirrored_board[s] = board[s];
        mirrored_counts[s] = square_move_count[s];
    }
    for (int s = first_square; s <= last_square; ++s) {
        if (!is_playing_square(s)) continue;
        mirrored_board[mirror_square(s)] = mirror_piece(board[s]);
        mirrored_counts[mirror_square(s)] = square_move_count[s];
    }
    for (int s = 0; s < board_size; ++s) {
        board[s] = mirrored_board[s];
        square_move_count[s] = mirrored_counts[s];
    }
    // Saved because white's value is overwritten before black's is derived from it. A king square
    // of 0 means no king and stays 0.
    const int old_white_king = white_king_square;
    white_king_square = black_king_square ? mirror_square(black_king_square) : 0;
    black_king_square = old_white_king ? mirror_square(old_white_king) : 0;
    const int old_white_castled = white_castled;
    white_castled = mirror_castle(black_castled);
    black_castled = mirror_castle(old_white_castled);
    if (ep_square != 0) ep_square = mirror_square(ep_square);
    side_to_move ^= 1;
    rebuild_piece_list();
    refresh_key();
}
