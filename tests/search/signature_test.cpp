// The search signature at a reduced depth: the bench positions searched as
// bench/bench_search searches them, against the total stored in
// tests/data/signature.txt (in the checked build one ply shallower, against
// its own figures there).
#include <gtest/gtest.h>

#include <string>

#include "search_support.h"
#include "support/bench_positions.h"
#include "support/tables.h"
#include "tablebase/tablebase.h"

namespace {

TEST(Signature, BenchPositionsAtTheTestDepths) {
    Signature stored{};
    ASSERT_TRUE(read_signature(&stored)) << signature_file;
    ASSERT_GE(stored.test_total(), 0) << "no figure for this build in " << signature_file;
    reset_search();
    // the signature is counted with the benchmark's table size
    free_hash_table();
    hash_size = bench_hash_size;
    ASSERT_TRUE(allocate_hash_table());

    int64_t total = 0;
    std::string counts;
    for (const BenchPosition &position : bench_positions) {
        ASSERT_TRUE(set_up_bench_position(position)) << position.name;
        clear_hash_table();
        search_fixed_depth(signature_test_depth(position));
        total += node_count;
        counts += std::string(position.name) + " " + std::to_string(node_count) + ", ";
        EXPECT_TRUE(position_is_ok()) << position.name;
    }
    EXPECT_EQ(total, stored.test_total())
        << "nodes per position: " << counts << "\nA change of the search updates both "
        << "figures of " << signature_file << " and its commit says why.";

    // back to the other tests' table
    free_hash_table();
    ensure_hash_table();
    new_game();
}

// The same positions with the tests' endgame tables loaded (tests/support/
// tables.h: the pawnless endings of three men, K+P v K, K+N+N v K and K+Q v
// K+N). Switched off, the search is the stored one, node for node. Switched
// on, only the endgame position (11 men) changes: its tree reaches a table
// position. The opening and middlegame positions keep more pieces than any
// table holds throughout their trees.
TEST(Signature, WithTheTablesOffTheStoredOneOnOnlyTheEndgameChanges) {
    Signature stored{};
    ASSERT_TRUE(read_signature(&stored)) << signature_file;
    ASSERT_GE(stored.test_tables(), 0) << "no tables figure for this build in " << signature_file;
    ASSERT_TRUE(use_test_tables());
    reset_search();
    free_hash_table();
    hash_size = bench_hash_size;
    ASSERT_TRUE(allocate_hash_table());

    int64_t totals[2] = {0, 0};
    std::string counts[2];
    for (int on = 0; on < 2; ++on) {
        tables_enabled = on == 1;
        for (const BenchPosition &position : bench_positions) {
            ASSERT_TRUE(set_up_bench_position(position)) << position.name;
            clear_hash_table();
            search_fixed_depth(signature_test_depth(position));
            totals[on] += node_count;
            counts[on] += std::string(position.name) + " " + std::to_string(node_count) + ", ";
        }
    }
    tables_enabled = true;
    EXPECT_EQ(totals[0], stored.test_total()) << "tables off: " << counts[0];
    EXPECT_EQ(totals[1], stored.test_tables()) << "tables on: " << counts[1];
    // everything before the endgame position is the same either way
    const size_t endgame = counts[0].find("endgame");
    EXPECT_EQ(counts[1].substr(0, endgame), counts[0].substr(0, endgame));

    free_hash_table();
    ensure_hash_table();
    new_game();
}

} // namespace
