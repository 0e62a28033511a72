// The search signature at a reduced depth: the bench positions searched as
// bench/bench_search searches them, against the total stored in
// tests/data/signature.txt.
#include <gtest/gtest.h>

#include <string>

#include "search_support.h"
#include "support/bench_positions.h"

namespace {

TEST(Signature, BenchPositionsAtTheTestDepths) {
    Signature stored{};
    ASSERT_TRUE(read_signature(&stored)) << signature_file;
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
        search_fixed_depth(position.test_depth);
        total += node_count;
        counts += std::string(position.name) + " " + std::to_string(node_count) + ", ";
        EXPECT_TRUE(position_is_ok()) << position.name;
    }
    EXPECT_EQ(total, stored.reduced)
        << "nodes per position: " << counts << "\nA change of the search updates both "
        << "figures of " << signature_file << " and its commit says why.";

    // back to the other tests' table
    free_hash_table();
    ensure_hash_table();
    new_game();
}

} // namespace
