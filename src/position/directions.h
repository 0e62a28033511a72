// The directions the pieces move and attack along, in the generator's order
// (which the search's move ordering keeps among equal scores). +12 is one
// rank up, +1 one file right; the frame of the mailbox, two squares wide,
// stops every one of them.
#pragma once

constexpr int bishop_directions[4] = {13, -13, 11, -11};
constexpr int rook_directions[4] = {12, -12, 1, -1};
// The queen and the king: the bishop's directions, then the rook's.
constexpr int queen_directions[8] = {13, -13, 11, -11, 12, -12, 1, -1};
// The nightrider repeats a knight leap: +10 = up one, left two; +14 = up
// one, right two; +23 = up two, left one; +25 = up two, right one.
constexpr int nightrider_directions[8] = {10, -10, 14, -14, 23, -23, 25, -25};
