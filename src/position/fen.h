// Positions written in Forsyth-Edwards Notation (FEN), as a front end sends
// them with "setboard".
#pragma once

#include "position/types.h"

// Castling rights as a FEN grants them: bit 0 white short, 1 white long,
// 2 black short, 3 black long (the bits of castling_rights_of_board).
constexpr int fen_white_short = 1;
constexpr int fen_white_long = 2;
constexpr int fen_black_short = 4;
constexpr int fen_black_long = 8;
constexpr int fen_all_castling = 15;
// A half-move clock beyond this is read as this (the game is long drawn then).
constexpr int fen_max_fifty = 10000;

// A position as read from its text, before it is set up on the board.
struct SetUpPosition {
    int codes[board_size]; // piece codes of the playing squares; the frame off_board
    int side;              // side to move, 1 = white
    int castling;          // rights the text grants (fen_white_short ...)
    int ep_square;         // square the text names for en passant, 0 for none
    int fifty;             // plies since the last capture or pawn move
};

// The piece code of a FEN letter (upper case white), 0 for none.
int piece_of_fen_letter(char letter);
// Reads a FEN: the placement (rank 8 first, digits for empty squares), the
// side to move ("w" or "b"), the castling rights ("KQkq", the rook files
// "HAha" or "-"), the en-passant square (or "-") and, when given, the
// half-move clock and the move number. False when the text is no FEN of an
// 8 x 8 board with the six pieces of chess.
bool read_fen(const char *text, SetUpPosition *position);
// Sets up a read position on the board, with no earlier positions: castling
// rights only where the text grants them and king and rook stand at home (a
// right withheld counts as a move of its rook); the en-passant square only
// when a pawn of the side not to move stands just beyond it and its first
// square and the passed square are empty (as after that double step in play,
// whose key carries the square whether or not a pawn can take), else none;
// the half-move clock as given. The key is computed from scratch: its
// castling terms are those of a game whose kings lost their rights by moving
// (play leaves them alone when only a rook moved). Checks nothing else.
void set_up_fen_position(const SetUpPosition &position);
