// Men on the board and dead positions, read from the piece sets that make
// and unmake keep.
#include "position/endings.h"

#include "position/position.h"

namespace {

// Number of squares in a set, summed in the register (the portable build
// has no population-count instruction).
int count_squares(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

} // namespace

int men_on_board() {
    uint64_t occupied = 0;
    for (int code = white_pawn; code <= black_bishop; ++code)
        occupied |= piece_sets[code];
    return count_squares(occupied);
}

bool is_dead_position() {
    // A pawn can still promote, and a rook or a queen mates with its king.
    if ((piece_sets[white_pawn] | piece_sets[black_pawn] | piece_sets[white_rook] |
         piece_sets[black_rook] | piece_sets[white_queen] | piece_sets[black_queen]) != 0)
        return false;
    const uint64_t nightriders = piece_sets[white_knight] | piece_sets[black_knight];
    const uint64_t bishops = piece_sets[white_bishop] | piece_sets[black_bishop];
    // A lone nightrider and its king cannot mate a bare king: no position of
    // that ending is checkmate. Any second piece is left to play (two
    // nightriders mate, and so does one against one, where the defender's own
    // nightrider can block its king).
    if (nightriders != 0) return bishops == 0 && count_squares(nightriders) == 1;
    // Bishops on squares of one colour only (none at all: bare kings). A
    // king in check from such a bishop stands on that colour, and at least
    // two of its neighbours are of the other colour: no bishop attacks or
    // blocks them, and the other king, which may not stand next to it, never
    // covers two of them at once.
    return (bishops & dark_squares) == 0 || (bishops & ~dark_squares) == 0;
}
