// The evaluation's constant tables beyond the material (position/material.h):
// the kings' piece-square tables and the opening's queen value.
//
// Piece-square tables are written as boards, rank 8 at the top and the a-file
// on the left, and expanded into the 144-square mailbox (frame entries 0), so
// that they are indexed by square number directly. Values are centipawns for
// the piece's owner.
#pragma once

#include <array>
#include <cstdint>

#include "position/material.h"
#include "position/types.h"

constexpr int undeveloped_queen_value = 896; // opening: queen out before the minor pieces

// clang-format off
constexpr MailboxTable white_king_table = board_table({
    -55, -55, -89, -89, -89, -89, -55, -55,  // 8
    -34, -34, -55, -55, -55, -55, -34, -34,  // 7
    -21, -21, -34, -34, -34, -34, -21, -21,  // 6
    -13, -13, -21, -21, -21, -21, -13, -13,  // 5
     -8,  -8, -13, -13, -13, -13,  -8,  -8,  // 4
     -5,  -5,  -8,  -8,  -8,  -8,  -5,  -5,  // 3
     -3,  -3,  -5,  -5,  -5,  -5,  -3,  -3,  // 2
      2,  10,   4,   0,   0,   7,  10,   2,  // 1
});

constexpr MailboxTable black_king_table = board_table({
      2,  10,   4,   0,   0,   7,  10,   2,  // 8
     -3,  -3,  -5,  -5,  -5,  -5,  -3,  -3,  // 7
     -5,  -5,  -8,  -8,  -8,  -8,  -5,  -5,  // 6
     -8,  -8, -13, -13, -13, -13,  -8,  -8,  // 5
    -13, -13, -21, -21, -21, -21, -13, -13,  // 4
    -21, -21, -34, -34, -34, -34, -21, -21,  // 3
    -34, -34, -55, -55, -55, -55, -34, -34,  // 2
    -55, -55, -89, -89, -89, -89, -55, -55,  // 1
});

constexpr MailboxTable endgame_king_table = board_table({
     -5,  -3,  -1,   0,   0,  -1,  -3,  -5,  // 8
     -3,   5,   5,   5,   5,   5,   5,  -3,  // 7
     -1,   5,  10,  10,  10,  10,   5,  -1,  // 6
      0,   5,  10,  15,  15,  10,   5,   0,  // 5
      0,   5,  10,  15,  15,  10,   5,   0,  // 4
     -1,   5,  10,  10,  10,  10,   5,  -1,  // 3
     -3,   5,   5,   5,   5,   5,   5,  -3,  // 2
     -5,  -3,  -1,   0,   0,  -1,  -3,  -5,  // 1
});
// clang-format on

// The black king's table is the white one seen from the other side.
static_assert(is_vertical_mirror(white_king_table, black_king_table));
static_assert(is_vertical_mirror(endgame_king_table, endgame_king_table));
