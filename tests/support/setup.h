// Test positions set up directly on the board, and their colour mirrors.
//
// A set-up position has no history: ep_square, fifty_count, history_count and
// ply are 0, no castling move has been played and no square has been moved
// from. Castling rights therefore stand wherever king and rook counters are 0
// (whatever stands on e1, h1 ...); mark_moved takes them away. non_pawn_count
// is counted from the board (knights, bishops, rooks and queens) and, being a
// phase counter, may be overwritten by the test afterwards: it is not part of
// the key. white_castled and black_castled may be set directly as well.
#pragma once

#include <initializer_list>

#include "position/types.h"

struct PlacedPiece {
    int square; // 26..117
    int piece;  // piece code 1..12
};

// Empties the position: playing squares empty, frame off_board, every
// counter, flag and move count 0, side to move white. Fills the key tables
// on first use.
void clear_position();
// Puts a piece on a playing square; a king also sets its king square.
void place_piece(int square, int piece);
// Finishes a set-up made with place_piece: side to move, non_pawn_count from
// the board, rebuild_piece_list and a fresh position_key.
void finish_position(int side);

// Sets up a position from a FEN piece placement ("4k3/8/8/4P3/4K3/8/8/8",
// rank 8 first) with the given side to move. False, with the position left
// cleared, when the text is not eight ranks of eight squares.
bool set_position(const char *placement, int side);
// Sets up a position from a list of pieces with the given side to move.
void set_position(std::initializer_list<PlacedPiece> pieces, int side);

// Adds one move to the counter of each square (as if a move had started or
// ended there) and recomputes the key, whose castling part follows them.
void mark_moved(std::initializer_list<int> squares);
// Recomputes position_key and the kept castling rights from the board after
// direct edits of the globals.
void refresh_key();

// Number of knights, bishops, rooks and queens on the board.
int count_non_pawn_pieces();

// The square on the same file, rank 9 - r.
constexpr int mirror_square(int square) {
    return square_of(file_of(square), 7 - rank_of(square));
}
// The same piece of the other colour; off_board and empty stay as they are.
constexpr int mirror_piece(int code) {
    if (code == off_board || code == empty) return code;
    return (code & 1) ? code + 1 : code - 1;
}
// Castle kind of the other colour: 1 <-> 3, 2 <-> 4, 0 stays 0.
constexpr int mirror_castle(int kind) {
    return kind == 0 ? 0 : (kind <= 2 ? kind + 2 : kind - 2);
}

// Replaces the position by its colour mirror: ranks reversed, colours of all
// pieces swapped, king squares, square_move_count, castled flags and the
// en-passant square mirrored, the other side to move. non_pawn_count and the
// counters of the game are kept; piece list and key are rebuilt.
void mirror_position();
