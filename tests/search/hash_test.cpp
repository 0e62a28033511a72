// The transposition table: sizing, probe verdicts, replacement, mate scores
// and the principal variation read back from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/driver.h"
#include "driver/startup.h"
#include "position/keys.h"
#include "search/alphabeta.h"
#include "search_support.h"

namespace {

TEST(HashSizing, EntriesFollowTheBudget) {
    struct Case {
        int64_t size;
        uint64_t entries;
    };
    const Case cases[] = {
        {0, 262144}, // the default, 8
        {1, 32768},
        {2, 65536},
        {3, 131072},
        {8, 262144},
        {6143, uint64_t{1} << 27},
        {6144, uint64_t{1} << 28}, // 2^27 entries fill the budget exactly: not above it
        {8192, uint64_t{1} << 28},
        {196607, uint64_t{1} << 32},
        {196608, uint64_t{1} << 33}, // more than key_low can index
    };
    for (const Case &c : cases)
        EXPECT_EQ(hash_entries_for_size(c.size), c.entries) << "size " << c.size;
}

TEST(HashSizing, DefaultReportAndMask) {
    // Allocate in a child so that the test program keeps its own table.
    EXPECT_EXIT(
        {
            free_hash_table();
            hash_size = 0;
            if (!allocate_hash_table()) std::exit(9);
            std::fflush(stdout);
            std::fprintf(stderr, "size %d mask %llu\n", hash_size,
                         static_cast<unsigned long long>(hash_mask));
            std::exit(hash_table[hash_mask].bound == 0 ? 7 : 8);
        },
        testing::ExitedWithCode(7), "size 8 mask 262143");
}

TEST(HashSizing, MemoryReportText) {
    free_hash_table();
    hash_size = 1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(allocate_hash_table());
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_EQ(report,
              "\nMemory Allocation:\n32768 hash entries * 24 bytes/entry = 768 kb of RAM\n");
    EXPECT_EQ(hash_mask, 32767u);
    free_hash_table();
    free_hash_table(); // harmless twice
    EXPECT_EQ(hash_table, nullptr);
    ensure_hash_table();
}

TEST(HashSizing, TooLargeIsRefused) {
    EXPECT_EXIT(
        {
            hash_size = 196608;
            if (!allocate_hash_table()) shutdown_program(1); // as start-up does
        },
        testing::ExitedWithCode(1), "too large");
}

class HashTable : public testing::Test {
  protected:
    void SetUp() override {
        reset_search();
        position_key = {0x12345678u, 0x9abcdef0u};
        ply = 1;
    }
    // Writes the entry of the current position directly.
    void put(int depth, int score, int bound, Move move = hash_test_move) {
        HashEntry &e = hash_slot();
        e = HashEntry{
            position_key.low,           position_key.high, static_cast<uint8_t>(depth), score, move,
            static_cast<uint8_t>(bound)};
        retag_hash_slot();
    }
    static constexpr Move hash_test_move = {0, e2, e4, empty, 0, 0, 0};
};

TEST_F(HashTable, ProbeVerdicts) {
    struct Case {
        int depth, score, bound; // stored
        int alpha, beta, probe_depth;
        ProbeVerdict verdict;
        int value; // on a cut
    };
    const Case cases[] = {
        {6, 10, bound_upper, 20, 30, 6, probe_cut, 20},    // fails low: alpha
        {6, 25, bound_upper, 20, 30, 6, probe_no_null, 0}, // inside the window: no cut
        {4, 10, bound_upper, 20, 30, 6, probe_no_null, 0}, // d - 2 is close enough
        {3, 10, bound_upper, 20, 30, 6, probe_miss, 0},    // d - 3 is not
        {4, 30, bound_upper, 20, 30, 6, probe_miss, 0},    // not below beta
        {6, 40, bound_lower, 20, 30, 6, probe_cut, 30},    // fails high: beta
        {6, 25, bound_lower, 20, 30, 6, probe_miss, 0},
        {6, 25, bound_exact, 20, 30, 6, probe_cut, 25},
        {7, -500, bound_exact, 20, 30, 6, probe_cut, -500}, // exact even outside the window
        {5, 25, bound_exact, 20, 30, 6, probe_miss, 0},     // too shallow
        {0, 25, bound_exact, 20, 30, 1, probe_miss, 0},     // depths zeroed by "new"
    };
    for (const Case &c : cases) {
        put(c.depth, c.score, c.bound);
        Move hash_move = no_move;
        int value = 0;
        const ProbeVerdict verdict = probe_hash(c.alpha, c.beta, c.probe_depth, &hash_move, &value);
        EXPECT_EQ(verdict, c.verdict) << "stored " << c.depth << "/" << c.score << "/" << c.bound;
        if (verdict == probe_cut) {
            EXPECT_EQ(value, c.value);
        }
        // the move serves as hash move whatever the depth and bound
        EXPECT_TRUE(same_move(hash_move, hash_test_move));
    }
}

TEST_F(HashTable, OtherHighHalfIsAMissWithoutHashMove) {
    put(10, 50, bound_exact);
    position_key.high ^= 1;
    Move hash_move = no_move;
    int value = 0;
    EXPECT_EQ(probe_hash(-100, 100, 1, &hash_move, &value), probe_miss);
    EXPECT_EQ(hash_move.from, 0);
}

TEST_F(HashTable, DepthPreferredReplacement) {
    store_hash(5, 11, hash_test_move, bound_exact);
    store_hash(4, 22, no_move, bound_upper); // shallower: ignored
    EXPECT_EQ(hash_slot().score, 11);
    EXPECT_EQ(hash_slot().depth, 5);
    store_hash(5, 33, no_move, bound_lower); // equal depth replaces
    EXPECT_EQ(hash_slot().score, 33);
    EXPECT_EQ(hash_slot().bound, bound_lower);
    // another position in the same slot, on the same terms
    position_key.high += 1;
    store_hash(4, 44, no_move, bound_upper);
    EXPECT_EQ(hash_slot().score, 33);
    store_hash(6, 55, hash_test_move, bound_exact);
    EXPECT_EQ(hash_slot().key_high, position_key.high);
    EXPECT_EQ(hash_slot().score, 55);
    EXPECT_EQ(hash_slot().depth, 6);
    EXPECT_TRUE(same_move(hash_slot().move, hash_test_move));
}

// The tags beside the table follow every store, so that a probe skipped on
// a tag mismatch is always a probe that would have missed: after a search,
// every entry's tag is its key_low's, and a stored position is found again.
TEST_F(HashTable, TagsFollowTheEntries) {
    EXPECT_FALSE(hash_slot_may_match()); // an empty table: tag 0, key 0x12345678
    store_hash(3, 7, hash_test_move, bound_exact);
    EXPECT_TRUE(hash_slot_may_match());
    position_key.low ^= 0x10000; // same slot, another key_low
    EXPECT_FALSE(hash_slot_may_match());
    EXPECT_NE(hash_slot().key_low, position_key.low);
    store_hash(4, 8, no_move, bound_lower); // replaces the entry and its tag
    EXPECT_TRUE(hash_slot_may_match());
    position_key.low ^= 0x10000;
    EXPECT_FALSE(hash_slot_may_match());

    new_game();
    ply = 1;
    iteration_depth = 1; // no time checks
    search(-mate_value, mate_value, 5, true);
    int64_t filled = 0;
    for (uint64_t i = 0; i <= hash_mask; ++i) {
        ASSERT_EQ(hash_tags[i], hash_tag_of(hash_table[i].key_low)) << "entry " << i;
        filled += hash_table[i].depth != 0;
    }
    EXPECT_GT(filled, 100);
    clear_hash_table();
    for (uint64_t i = 0; i <= hash_mask; ++i)
        ASSERT_EQ(hash_tags[i], 0) << "entry " << i;
}

TEST_F(HashTable, MateScoresAreRelativeToTheStoringNode) {
    // The opponent is mated at ply 7: stored at ply 2 it is a mate in 5 from there.
    ply = 2;
    store_hash(3, mate_value - 7, no_move, bound_exact);
    EXPECT_EQ(hash_slot().score, mate_value - 5);
    ply = 3;
    Move hash_move = no_move;
    int value = 0;
    ASSERT_EQ(probe_hash(-mate_value, mate_value, 3, &hash_move, &value), probe_cut);
    EXPECT_EQ(value, mate_value - 8);
    // being mated, and ordinary scores
    ply = 2;
    store_hash(4, -(mate_value - 7), no_move, bound_exact);
    EXPECT_EQ(hash_slot().score, -(mate_value - 5));
    store_hash(5, mate_threshold, no_move, bound_exact);
    EXPECT_EQ(hash_slot().score, mate_threshold);
    EXPECT_EQ(score_from_table(-(mate_value - 5), 3), -(mate_value - 8));
}

TEST_F(HashTable, DepthsClearedByNewGame) {
    put(9, 40, bound_exact);
    clear_hash_depths();
    EXPECT_EQ(hash_slot().depth, 0);
    EXPECT_EQ(hash_slot().score, 40);
    Move hash_move = no_move;
    int value = 0;
    EXPECT_EQ(probe_hash(-100, 100, 1, &hash_move, &value), probe_miss);
    EXPECT_TRUE(same_move(hash_move, hash_test_move));
}

TEST_F(HashTable, LineFromTheTable) {
    new_game();
    ply = 1;
    const HashKey root_key = position_key;
    // e2e4 at the root, e7e5 after it, nothing after that
    MoveList list;
    ASSERT_TRUE(text_to_move("e2e4", &list[0]));
    put(5, 20, bound_exact, list[0]);
    make_move(list, 0);
    const HashKey after_e4 = position_key;
    const int ep_after_e4 = ep_square;
    MoveList reply;
    ASSERT_TRUE(text_to_move("e7e5", &reply[0]));
    put(4, -20, bound_exact, reply[0]);
    make_move(reply, 0);
    put(3, 0, bound_exact, list[0]); // e2e4 is no legal move here: the line ends
    unmake_move(reply, 0);
    position_key = after_e4;
    ep_square = ep_after_e4;
    unmake_move(list, 0);
    position_key = root_key;
    ep_square = 0;

    iteration_depth = 5;
    pv_length[1] = 2;
    pv_from_hash(5);
    ASSERT_EQ(pv_length[1], 3);
    char text[6];
    move_to_text(text, pv_table[1][1]);
    EXPECT_STREQ(text, "e2e4");
    move_to_text(text, pv_table[1][2]);
    EXPECT_STREQ(text, "e7e5");
    // the position is back as it was
    EXPECT_TRUE(same_key(position_key, root_key));
    EXPECT_EQ(ply, 1);
    EXPECT_EQ(history_count, 0);
    EXPECT_TRUE(position_is_ok());
}

} // namespace
