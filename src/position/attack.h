// Square attacks and the legality of a move just made.
#pragma once

#include <cstdint>

#include "position/types.h"

// 1 when a piece of colour (lowest bit: 1 white, 0 black) attacks square.
int is_attacked(int square, int colour);
// 1 when list[i], just made, left the mover's king safe (castling: the
// king's three squares unattacked).
int is_legal_move(MoveList list, int i);
// 1 when none of the king's three squares of this castling is attacked.
int castle_path_safe(int castle_kind);

// The step of the line from one square to another: a queen step (+-1, +-12,
// +-11, +-13) or a nightrider leap (+-10, +-14, +-23, +-25) when the second
// square lies on that line from the first, else 0. Playing squares only.
int line_step(int from, int to);
// 1 when the first piece met from square along step is a piece of colour
// that attacks along that kind of line (rook or queen on ranks and files,
// bishop or queen on diagonals, nightrider on its leap lines).
int line_attack(int square, int step, int colour);
// Legality of list[i] just made, for a caller that knows whether the mover
// was in check before it: a piece that leaves no line of its king and was
// not in check needs no attack test. Same answer as is_legal_move.
int is_legal_after(MoveList list, int i, bool was_in_check);
// The squares of the rooks, bishops, queens and nightriders of colour that
// stand on a line of their own kind through square, blocked or not, as bits
// numbered like piece_sets.
uint64_t line_pieces_toward(int square, int colour);
// Of such squares (given as bits, each holding a piece of this code by its
// piece set), the lowest whose piece stands on the board and attacks square
// along an empty line; 0 for none. A piece missing from the board though its
// piece set still names it (an exchange evaluation lifts the pieces it has
// used) neither attacks nor blocks.
int first_line_attacker(int square, int piece, uint64_t squares);
// The number of pieces of colour that attack square, counted up to two, and
// in *first the square of one of them (0 for none).
int count_attackers(int square, int colour, int *first);
// The pieces of colour that stand pinned to their own king: each is the only
// piece between the king and an enemy rook, bishop, queen or nightrider that
// attacks along that line. As bits numbered like piece_sets.
uint64_t pinned_pieces(int colour);
// Whether the side to move stands in check after move, just made and legal,
// given that it did not stand in check before it: only the lines of the
// moved piece (or the piece a pawn became) and the line it left can attack
// the king then. Same answer as the full test with is_attacked.
bool move_gives_check(const Move &move);
// Whether a quiet move (no capture, promotion or castling) of the side to
// move, not yet made, would give check: the moved piece from its new square,
// or a line of the mover's uncovered through the square it leaves. For a
// move that turns out legal, the same answer as move_gives_check after it.
bool quiet_move_will_check(const Move &move);
