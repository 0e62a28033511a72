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

// Whether the positions before the endgame are searched with the tables on
// too. The checked build (several times slower a node) searches only the
// endgame position with them: the others' trees keep more pieces than any
// table holds, and the Release build's run shows them unchanged, node for
// node; their counts with the tables off stand in for them in the total.
#ifdef NDEBUG
constexpr bool tables_on_before_the_endgame = true;
#else
constexpr bool tables_on_before_the_endgame = false;
#endif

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
            const bool endgame = std::string(position.name) == "endgame";
            if (on == 1 && !endgame && !tables_on_before_the_endgame) continue;
            ASSERT_TRUE(set_up_bench_position(position)) << position.name;
            clear_hash_table();
            search_fixed_depth(signature_test_depth(position));
            totals[on] += node_count;
            counts[on] += std::string(position.name) + " " + std::to_string(node_count) + ", ";
            // the checked build's total with the tables on: the others' counts off
            if (on == 0 && !endgame && !tables_on_before_the_endgame) totals[1] += node_count;
        }
    }
    tables_enabled = true;
    EXPECT_EQ(totals[0], stored.test_total()) << "tables off: " << counts[0];
    EXPECT_EQ(totals[1], stored.test_tables()) << "tables on: " << counts[1];
    // everything before the endgame position is the same either way
    if (tables_on_before_the_endgame) {
        const size_t endgame = counts[0].find("endgame");
        EXPECT_EQ(counts[1].substr(0, endgame), counts[0].substr(0, endgame));
    }

    free_hash_table();
    ensure_hash_table();
    new_game();
}

} // namespace

// The strong search's signature: the same positions at its own depths,
// against tests/data/strong_signature.txt. The sanitizer build, many times
// slower, searches them shallower and compares the "checked" figure.
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool shallow_build = true;
#else
constexpr bool shallow_build = false;
#endif

// The strong search's total over the bench positions at the given depths;
// every search must reach its depth and leave the position as it found it.
int64_t strong_total(const int *depths, std::string *counts) {
    int64_t total = 0;
    int index = 0;
    for (const BenchPosition &position : bench_positions) {
        EXPECT_TRUE(set_up_bench_position(position)) << position.name;
        clear_hash_table();
        const Move move = search_fixed_depth(depths[index]);
        EXPECT_NE(move.from, 0) << position.name;
        EXPECT_EQ(iteration_depth, depths[index]) << position.name;
        EXPECT_TRUE(position_is_ok()) << position.name;
        total += node_count;
        *counts += std::string(position.name) + " " + std::to_string(node_count) + ", ";
        ++index;
    }
    return total;
}

TEST(StrongSignature, BenchPositionsAtTheTestDepths) {
    Signature stored{};
    ASSERT_TRUE(read_signature_from(strong_signature_file, &stored)) << strong_signature_file;
    reset_search();
    free_hash_table();
    hash_size = bench_hash_size;
    ASSERT_TRUE(allocate_hash_table());
    search_choice = search_strong;

    std::string shallow_counts;
    const int64_t shallow = strong_total(strong_checked_depths, &shallow_counts);
    EXPECT_EQ(shallow, stored.checked)
        << "nodes per position: " << shallow_counts << "\nA change of the strong search updates "
        << "the figures of " << strong_signature_file << " and its commit says why.";
    if (!shallow_build) {
        std::string counts;
        const int64_t total = strong_total(strong_test_depths, &counts);
        EXPECT_EQ(total, stored.reduced)
            << "nodes per position: " << counts << "\nA change of the strong search updates "
            << "the figures of " << strong_signature_file << " and its commit says why.";
    }
    search_choice = search_design;

    free_hash_table();
    ensure_hash_table();
    new_game();
}

} // namespace
