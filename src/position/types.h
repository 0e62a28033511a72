// The small vocabulary every module shares: piece codes, squares, the move
// record and the position key.
#pragma once

#include <cstdint>

// Piece codes. White pieces are odd, black pieces even; off_board (0) and
// empty (13) must be ruled out before parity says anything about colour.
// The knight codes move as nightriders.
enum Piece : int {
    off_board = 0,
    white_pawn = 1,
    black_pawn = 2,
    white_knight = 3,
    black_knight = 4,
    white_king = 5,
    black_king = 6,
    white_rook = 7,
    black_rook = 8,
    white_queen = 9,
    black_queen = 10,
    white_bishop = 11,
    black_bishop = 12,
    empty = 13,
};
constexpr int piece_code_count = 14;

// Colours are plain integers.
constexpr int black = 0;
constexpr int white = 1;

// The 12 x 12 mailbox: the 8 x 8 board inside a frame two squares wide, so a
// king step, a pawn step or one nightrider leap never jumps across the board.
// Square = 26 + 12 * rank + file, rank and file 0..7 from a1.
constexpr int board_size = 144;
constexpr int first_square = 26; // a1
constexpr int last_square = 117; // h8

constexpr int square_of(int file, int rank) {
    return 26 + 12 * rank + file;
}
// The file and the rank of a square, 0..7 on the board.
constexpr int file_of(int square) {
    return (square - 26) % 12;
}
constexpr int rank_of(int square) {
    return (square - 26) / 12;
}
// Whether a square is one of the 64 of the board, not of the frame.
constexpr bool is_playing_square(int square) {
    return square >= first_square && square <= last_square && file_of(square) < 8;
}

// One rank a row; the formatter leaves the enum as written.
// clang-format off
enum Square : int {
    a1 = 26, b1, c1, d1, e1, f1, g1, h1,
    a2 = 38, b2, c2, d2, e2, f2, g2, h2,
    a3 = 50, b3, c3, d3, e3, f3, g3, h3,
    a4 = 62, b4, c4, d4, e4, f4, g4, h4,
    a5 = 74, b5, c5, d5, e5, f5, g5, h5,
    a6 = 86, b6, c6, d6, e6, f6, g6, h6,
    a7 = 98, b7, c7, d7, e7, f7, g7, h7,
    a8 = 110, b8, c8, d8, e8, f8, g8, h8,
};
// clang-format on

// Castle kinds stored in a move.
enum CastleKind : int {
    castle_none = 0,
    castle_white_short = 1, // e1-g1, rook h1-f1
    castle_white_long = 2,  // e1-c1, rook a1-d1
    castle_black_short = 3, // e8-g8, rook h8-f8
    castle_black_long = 4,  // e8-c8, rook a8-d8
};

/// A move: seven bytes, laid out as the transposition table stores it.
///   ep        1 for an en-passant capture
///   from, to  squares (castling: the king's move)
///   captured  code of the piece taken, empty (13) for none
///   promoted  code the pawn becomes, 0 for no promotion
///   castle    CastleKind
///   captured_slot  piece-list slot of the piece taken; written by make_move
/// A move whose from square is 0 is no_move.
struct Move {
    uint8_t ep;
    uint8_t from;
    uint8_t to;
    uint8_t captured;
    uint8_t promoted;
    uint8_t castle;
    uint8_t captured_slot;
};
static_assert(sizeof(Move) == 7, "a move is seven bytes");

constexpr Move no_move = {0, 0, 0, 0, 0, 0, 0};

// Capacity of every move list. No side has more than 15 pieces besides its
// king, and no piece has more pseudo-legal moves than a queen in the centre
// (27): a nightrider has at most 8 lines of 3 leaps (24), a pawn at most
// 3 targets x 4 promotions (12). The king adds 8 steps and 2 castlings.
// 15 * 27 + 10 = 415 moves is therefore a hard upper bound.
constexpr int max_moves = 416;
using MoveList = Move[max_moves];

// The 64-bit position key as two 32-bit halves.
struct HashKey {
    uint32_t low;
    uint32_t high;
};

// Search limits shared by the position's per-ply tables and the search.
constexpr int max_ply = 1000; // rows of the per-ply search tables

// Scores, in centipawns from the side to move's point of view.
constexpr int mate_value = 1000000;
constexpr int mate_threshold = 999900;

// True when two moves name the same from square, to square and promotion.
inline bool same_move(const Move &a, const Move &b) {
    return a.from == b.from && a.to == b.to && a.promoted == b.promoted;
}
