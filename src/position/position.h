// The one global position: board, piece list, counters, key and history.
#pragma once

#include "position/types.h"

// Room in key_history: far more game plies than any real game has, plus the
// deepest line the search can walk (max_ply) and the null moves on it.
constexpr int key_history_size = 12000;
// A game move is refused when the history holds this many entries: the
// search below it must still fit.
constexpr int max_game_plies = key_history_size - 2 * max_ply - 16;
constexpr int max_piece_slots = 40;
// No side has more men than a game gives it, sixteen: a set-up with more is
// refused (accept_set_up), so every slot of the piece list and every move
// list (max_moves) has room for what the board holds.
constexpr int max_men_per_side = 16;
static_assert(2 * max_men_per_side < max_piece_slots, "slot 0 is never a piece");
static_assert(max_moves >= (max_men_per_side - 1) * 27 + 10, "see max_moves");

extern int board[board_size];           // piece code on every square; frame squares are off_board
extern int piece_list[max_piece_slots]; // square of the piece in slot 1..piece_count, 0 if taken
extern int square_slot[board_size];     // slot of the piece on each square, 0 for none
extern int piece_count;                 // highest slot in use
// The slots of each colour's pieces in ascending order, by colour, as the
// last renumbering gave them out: a piece keeps its slot through make and
// unmake, so the generator walks its own side's slots only.
extern int colour_slots[2][max_piece_slots];
extern int colour_slot_count[2];              // entries of colour_slots, by colour
extern int white_king_square;                 // square of the white king
extern int black_king_square;                 // square of the black king
extern int side_to_move;                      // 1 = white, 0 = black
extern int ep_square;                         // square passed over by the last double step, else 0
extern int square_move_count[board_size];     // moves that started or ended on each square
extern int white_castled;                     // castle kind white played on this line, else 0
extern int black_castled;                     // castle kind black played on this line, else 0
extern int fifty_count;                       // plies since the last capture or pawn move
extern int fifty_saved[max_ply + 64];         // fifty_count saved by make_move at index ply
extern int ply;                               // distance from the search root
extern HashKey position_key;                  // key of the current position
extern HashKey key_history[key_history_size]; // repetition keys before each move
extern int history_count;                     // valid entries of key_history
extern int non_pawn_count;                    // N, B, R, Q not yet captured (14 at start)
extern bool captures_only;                    // the generator emits only captures and promotions
// Kept for the evaluation by make and unmake, rebuilt from the board by
// rebuild_piece_list: every piece code's squares as a set (bit 8 * rank +
// file, a1 = bit 0; the entry of `empty` is scratch), and the sum of
// material_values (position/material.h) over the board. unmake_move takes the
// sets back by the same terms and the sum from undo_history.
extern uint64_t piece_sets[piece_code_count]; // squares of each piece code, as bits
extern int material_sum;                      // centipawns, white's view, kings excluded
// The castling rights of the current position (castling_rights_of_board in
// position/repetition.h), kept by make and unmake for the repetition key.
// rebuild_piece_list and refresh_castling_rights recount them from the board.
extern int kept_castling_rights;
// What make_move saves for unmake_move beside each key_history entry, at the
// same index: the castling rights and the material sum before the move.
struct MoveUndo {
    int material_sum;
    int castling_rights;
};
extern MoveUndo undo_history[key_history_size];
extern const int start_position[board_size];

// The bit of a square in piece_sets, 0 for frame squares.
struct SquareBits {
    uint64_t bit[board_size];
};
constexpr SquareBits build_square_bits() {
    SquareBits t{};
    for (int s = first_square; s <= last_square; ++s)
        if (is_playing_square(s)) t.bit[s] = uint64_t{1} << (8 * rank_of(s) + file_of(s));
    return t;
}
inline constexpr SquareBits square_bits = build_square_bits();

// The number of that bit (8 * rank + file, a1 = 0) for tables by square
// that need only the 64 playing squares; 0 for frame squares.
struct SquareNumbers {
    uint8_t number[board_size];
};
constexpr SquareNumbers build_square_numbers() {
    SquareNumbers t{};
    for (int s = first_square; s <= last_square; ++s)
        if (is_playing_square(s)) t.number[s] = static_cast<uint8_t>(8 * rank_of(s) + file_of(s));
    return t;
}
inline constexpr SquareNumbers square_numbers = build_square_numbers();

// Sets up the start position and resets the game state and time control.
void new_game();
// Sets up the position whose board codes are given (playing squares only; the
// frame stays off_board), keeping side_to_move: a piece on its starting square
// counts as unmoved, so castling rights stand where king and rook are at home;
// no en-passant square, fifty_count 0, no earlier positions, no game result.
// The king squares come from the first king of each colour found, a1 to h8.
void set_up_position(const int codes[board_size]);
// Renumbers piece_list and square_slot from the board, a1 to h8, and
// rebuilds piece_sets and material_sum.
void rebuild_piece_list();
// The renumbering alone, in the same order, from piece_sets: for a position
// whose sets, sum and castling rights make_move has kept, and whose empty
// squares have slot 0.
void renumber_piece_list();
// Opens a fresh slot above the others, empty, for a piece of colour that an
// unmake_move will put back into it; returns the slot.
int open_piece_slot(int colour);
// Recounts kept_castling_rights from the board and the move counts, after
// direct edits of them.
void refresh_castling_rights();
// Recomputes the piece list, king squares and counters from the board and
// compares them with the incremental state (for asserts and tests).
bool position_is_ok();
// The same without the key: right after unmake_move, which leaves the key
// (and the en-passant square) to its caller.
bool board_is_ok();
