// The perft reference (tests/data/perft.tsv) as positions for any test: its
// rows, each row's position set up from the start, and a walk over the tree
// of legal moves below a position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"

struct PerftRow {
    std::string moves;           // coordinate moves from the start, "-" for none
    std::vector<int64_t> leaves; // leaf counts at depth 1, 2, ...
};

// Every row of tests/data/perft.tsv, in file order.
std::vector<PerftRow> read_perft_rows();
// New game, then the row's moves as game moves; false at a move that is not
// legal.
bool set_up_perft_row(const PerftRow &row);

// Calls visit() at the current position and at every position below it
// reached by legal moves, down to depth plies; the position is the same
// afterwards. The search's conventions hold: ply counts up on the way down,
// the key and the en-passant square are put back after every unmake.
template <typename Visit> void walk_tree(int depth, Visit &&visit) {
    visit();
    if (depth == 0) return;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    for (int i = 0; i < count; ++i) {
        make_move(list, i);
        ++ply;
        if (is_legal_move(list, i)) walk_tree(depth - 1, visit);
        --ply;
        unmake_move(list, i);
        position_key = saved_key;
        ep_square = saved_ep;
    }
}
