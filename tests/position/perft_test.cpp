// Perft against the reference counts of an independent nightrider engine.
#include <gtest/gtest.h>

#include <vector>

#include "position/keys.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/perft_rows.h"

namespace {

// Raw nodes for depth d are all nodes of the tree: the sum of the first d leaf counts.
void check_rows(int min_depth, int max_depth) {
    init_hash_keys();
    std::vector<PerftRow> rows = read_perft_rows();
    ASSERT_GE(rows.size(), 50u);
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(set_up_perft_row(row)) << row.moves;
        const HashKey key = position_key;
        int64_t raw = 0;
        for (int depth = 1; depth <= static_cast<int>(row.leaves.size()) && depth <= max_depth;
             ++depth) {
            raw += row.leaves[depth - 1];
            if (depth < min_depth) continue;
            perft_nodes = 0;
            perft(depth);
            EXPECT_EQ(perft_nodes, raw) << "depth " << depth << " after " << row.moves;
            EXPECT_TRUE(same_key(key, position_key));
            EXPECT_TRUE(position_is_ok());
        }
    }
}

} // namespace

TEST(Perft, ReferenceRowsToDepthThree) {
    check_rows(1, 3);
}

TEST(PerftSlow, ReferenceRowsDeep) {
    check_rows(4, 5);
}

TEST(Perft, DepthZeroCountsNothing) {
    init_hash_keys();
    new_game();
    perft_nodes = 0;
    perft(0);
    EXPECT_EQ(perft_nodes, 0);
    perft(-3);
    EXPECT_EQ(perft_nodes, 0);
    perft(1);
    EXPECT_EQ(perft_nodes, 24);
}
