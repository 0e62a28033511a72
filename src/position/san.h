// Moves in standard algebraic notation (SAN): the parser, the shape test and
// the character classes they share.
#pragma once

#include "position/types.h"

// Piece kinds a SAN piece letter names (0: not a piece letter).
enum SanKind : int {
    san_none = 0,
    san_king = 2,
    san_queen = 3,
    san_rook = 4,
    san_knight = 5,
    san_bishop = 6,
};

// 'a'..'h' (lower case only); the file is c - 'a' + 1.
bool is_file_char(char c);
// '1'..'8'; the rank is c - '0'.
bool is_rank_char(char c);
// '-', ':', 'X', 'x': a separator between squares, ignored.
bool is_capture_char(char c);
// '0', 'O', 'o': the letters of castling.
bool is_castle_char(char c);
// '+', '#'.
bool is_check_char(char c);
// The piece kind of a piece letter: B; K, k; N, n; Q, q; R, r. 0 otherwise.
int san_piece_kind(char c);
// The piece code of kind for a colour (1 white, 0 black); san_none gives the pawn.
int san_piece_code(int kind, int colour);

// Room for the longest SAN text written by move_to_san ("Nb1xd2+", "exd8=Q#").
constexpr int san_text_size = 12;

// The unique legal move the SAN text describes, or no_move.
Move parse_san(const char *text);
// Whether the whole token has the shape of a SAN move.
bool looks_like_san(const char *token);
// Writes the SAN of a legal move of the current position into text (at least
// san_text_size bytes): the piece letter, the origin's file, rank or square
// where another piece of the kind could go there too, "x" for a capture,
// "=Q" for a promotion, "+" or "#" for check or mate. The position is left
// as found.
void move_to_san(char *text, Move move);
