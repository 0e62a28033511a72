// The material values of the pieces and the piece-square tables of the
// pawns, nightriders and bishops, which are the same in every phase: make
// and unmake keep their sum over the board (material_sum), and the
// evaluation reads it from there.
//
// Piece-square tables are written as boards, rank 8 at the top and the a-file
// on the left, and expanded into the 144-square mailbox (frame entries 0), so
// that they are indexed by square number directly. Values are centipawns for
// the piece's owner.
#pragma once

#include <array>
#include <cstdint>

#include "position/types.h"

// Material, the same in every phase. The knight moves as a nightrider, which
// makes it worth far more than an orthodox knight.
constexpr int pawn_value = 100;
constexpr int knight_value = 660;
constexpr int bishop_value = 325;
constexpr int rook_value = 500;
constexpr int queen_value = 900;

using BoardTable = std::array<int, 64>;           // rank 8 first, a to h
using MailboxTable = std::array<int, board_size>; // by square number

// Expands a table printed as a board into the mailbox.
constexpr MailboxTable board_table(const BoardTable &rows) {
    MailboxTable table{};
    for (int row = 0; row < 8; ++row)
        for (int file = 0; file < 8; ++file)
            table[square_of(file, 7 - row)] = rows[8 * row + file];
    return table;
}

// clang-format off
constexpr MailboxTable bishop_table = board_table({
     -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,  // 8
     -5,  10,   5,  10,  10,   5,  10,  -5,  // 7
     -5,   5,   3,  12,  12,   3,   5,  -5,  // 6
     -5,   3,  12,   3,   3,  12,   3,  -5,  // 5
     -5,   3,  12,   3,   3,  12,   3,  -5,  // 4
     -5,   5,   3,  12,  12,   3,   5,  -5,  // 3
     -5,  10,   5,  10,  10,   5,  10,  -5,  // 2
     -5,  -5,  -5,  -5,  -5,  -5,  -5,  -5,  // 1
});

constexpr MailboxTable knight_table = board_table({
    -10,  -5,  -5,  -5,  -5,  -5,  -5, -10,  // 8
     -5,   0,   0,   3,   3,   0,   0,  -5,  // 7
     -5,   0,   5,   5,   5,   5,   0,  -5,  // 6
     -5,   0,   5,  10,  10,   5,   0,  -5,  // 5
     -5,   0,   5,  10,  10,   5,   0,  -5,  // 4
     -5,   0,   5,   5,   5,   5,   0,  -5,  // 3
     -5,   0,   0,   3,   3,   0,   0,  -5,  // 2
    -10,  -5,  -5,  -5,  -5,  -5,  -5, -10,  // 1
});

constexpr MailboxTable white_pawn_table = board_table({
      0,   0,   0,   0,   0,   0,   0,   0,  // 8
      5,  10,  15,  20,  20,  15,  10,   5,  // 7
      4,   8,  12,  16,  16,  12,   8,   4,  // 6
      3,   6,   9,  12,  12,   9,   6,   3,  // 5
      2,   4,   6,   8,   8,   6,   4,   2,  // 4
      1,   2,   3,   4,   4,   3,   2,   1,  // 3
      0,   0,   0,  -5,  -5,   0,   0,   0,  // 2
      0,   0,   0,   0,   0,   0,   0,   0,  // 1
});

constexpr MailboxTable black_pawn_table = board_table({
      0,   0,   0,   0,   0,   0,   0,   0,  // 8
      0,   0,   0,  -5,  -5,   0,   0,   0,  // 7
      1,   2,   3,   4,   4,   3,   2,   1,  // 6
      2,   4,   6,   8,   8,   6,   4,   2,  // 5
      3,   6,   9,  12,  12,   9,   6,   3,  // 4
      4,   8,  12,  16,  16,  12,   8,   4,  // 3
      5,  10,  15,  20,  20,  15,  10,   5,  // 2
      0,   0,   0,   0,   0,   0,   0,   0,  // 1
});

// clang-format on

// True when the table's value on rank r equals the other table's on rank
// 9 - r of the same file, for every playing square.
constexpr bool is_vertical_mirror(const MailboxTable &a, const MailboxTable &b) {
    for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 8; ++file)
            if (a[square_of(file, rank)] != b[square_of(file, 7 - rank)]) return false;
    return true;
}

// The black table is the white one seen from the other side, and the
// shared tables look the same from both sides, so one lookup at the piece's
// own square is right for either colour.
static_assert(is_vertical_mirror(white_pawn_table, black_pawn_table));
static_assert(is_vertical_mirror(bishop_table, bishop_table));
static_assert(is_vertical_mirror(knight_table, knight_table));

// Material and table value of every piece but the kings, by piece code and
// square, from white's point of view (negative for black pieces); zero for
// the kings, for empty and frame squares. make_move keeps the sum of these
// over the board in material_sum, so the evaluation reads the whole material
// balance in one load. The kings' tables depend on the phase and are added
// by the evaluation itself.
struct MaterialTable {
    int16_t value[piece_code_count][board_size];
};

constexpr MaterialTable build_material_table() {
    MaterialTable t{};
    for (int s = first_square; s <= last_square; ++s) {
        if (file_of(s) > 7) continue;
        auto set = [&](int code, int v) {
            t.value[code][s] = static_cast<int16_t>((code & 1) ? v : -v);
        };
        set(white_pawn, pawn_value + white_pawn_table[s]);
        set(black_pawn, pawn_value + black_pawn_table[s]);
        set(white_knight, knight_value + knight_table[s]);
        set(black_knight, knight_value + knight_table[s]);
        set(white_bishop, bishop_value + bishop_table[s]);
        set(black_bishop, bishop_value + bishop_table[s]);
        set(white_rook, rook_value);
        set(black_rook, rook_value);
        set(white_queen, queen_value);
        set(black_queen, queen_value);
    }
    return t;
}
constexpr MaterialTable material_values = build_material_table();
