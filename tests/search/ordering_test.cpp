// Move ordering: capture scores, hash and line moves, history, killers and
// the pick-best loop.
#include <gtest/gtest.h>

#include <cstring>

#include "position/movegen.h"
#include "search_support.h"
#include "support/perft_rows.h"

namespace {

class Ordering : public testing::Test {
  protected:
    void SetUp() override {
        reset_search();
        // The white pawn on d4 can take the black queen on e5, the white
        // queen on a1 the black pawn on a7.
        set_position("k7/p7/8/4q3/3P4/8/8/Q6K", white);
        ply = 3;
        iteration_depth = 10;
        generate_moves(list, &count);
    }
    int index_of(const char *text) const {
        char buffer[6];
        for (int i = 0; i < count; i++) {
            move_to_text(buffer, list[i]);
            if (std::strcmp(buffer, text) == 0) return i;
        }
        return -1;
    }
    int score_of(const char *text, Move hash_move = no_move) {
        order_moves(list, scores, count, hash_move);
        const int i = index_of(text);
        EXPECT_GE(i, 0) << text;
        return i >= 0 ? scores[i] : -1;
    }
    MoveList list;
    int scores[max_moves];
    int count = 0;
};

TEST_F(Ordering, CaptureScores) {
    EXPECT_EQ(score_of("d4e5"), 955 - 100 + 1000); // pawn takes queen
    EXPECT_EQ(score_of("a1a7"), 100 - 955 + 1000); // queen takes pawn
    EXPECT_EQ(score_of("d4d5"), 0);                // quiet
}

TEST_F(Ordering, HashMoveHistoryAndKillers) {
    const Move hash_move = list[index_of("a1a7")];
    EXPECT_EQ(score_of("a1a7", hash_move), 145 + 1001000);

    // At iteration depth 10 history counts in steps of 1024.
    const Move quiet = list[index_of("h1g1")];
    history_of(quiet) = 1023;
    EXPECT_EQ(score_of("h1g1"), 0);
    history_of(quiet) = 1024;
    EXPECT_EQ(score_of("h1g1"), 1);
    history_of(quiet) = 5 * 1024 + 7;
    EXPECT_EQ(score_of("h1g1"), 5);

    killer1[ply] = list[index_of("d4d5")];
    killer2[ply] = list[index_of("h1h2")];
    killer3[ply] = list[index_of("h1g2")];
    EXPECT_EQ(score_of("d4d5"), 1000);
    EXPECT_EQ(score_of("h1h2"), 500);
    EXPECT_EQ(score_of("h1g2"), 250);
    // only the best matching killer counts
    killer2[ply] = killer1[ply];
    EXPECT_EQ(score_of("d4d5"), 1000);
    // killers of other plies do not
    ply = 4;
    EXPECT_EQ(score_of("d4d5"), 0);
}

TEST_F(Ordering, PrincipalVariationMode) {
    const Move line_move = list[index_of("d4d5")];
    const Move hash_move = list[index_of("a1a7")];
    const Move quiet = list[index_of("h1g1")];
    history_of(line_move) = 4096;
    history_of(quiet) = 2048;
    killer1[ply] = line_move;
    pv_table[1][ply] = line_move;

    follow_pv = true;
    order_moves(list, scores, count, hash_move);
    EXPECT_EQ(scores[index_of("d4d5")], 1000000); // no history, no killer
    EXPECT_EQ(scores[index_of("a1a7")], 145 + 990000);
    EXPECT_EQ(scores[index_of("h1g1")], 2);
    EXPECT_TRUE(follow_pv);

    // the line's move that is also the hash move
    follow_pv = true;
    order_moves(list, scores, count, line_move);
    EXPECT_EQ(scores[index_of("d4d5")], 1990000);

    // a node that misses its line move ends the principal-variation mode
    pv_table[1][ply] = Move{0, e2, e4, empty, 0, 0, 0};
    follow_pv = true;
    order_moves(list, scores, count, hash_move);
    EXPECT_FALSE(follow_pv);
    EXPECT_EQ(scores[index_of("d4d5")], 4 + 1000); // scored normally again
    follow_pv = true;
    order_moves(list, scores, 0, hash_move);
    EXPECT_FALSE(follow_pv);
}

TEST_F(Ordering, PickBestKeepsGenerationOrderOnTies) {
    int values[] = {5, 9, 0, 9, 5, 0};
    const int expected[] = {1, 3, 0, 4, 2, 5};
    for (int want : expected)
        EXPECT_EQ(next_move(values, 6), want);
    EXPECT_EQ(next_move(values, 6), -1);

    // the quiet moves of a position without history or killers come in generation order
    order_moves(list, scores, count, no_move);
    int previous = -1;
    for (int i = next_move(scores, count); i >= 0; i = next_move(scores, count)) {
        if (list[i].captured != empty) continue;
        EXPECT_GT(i, previous);
        previous = i;
    }
}

TEST_F(Ordering, KillerRecordShiftsTheSlots) {
    const Move a = {0, a2, a3, empty, 0, 0, 0};
    const Move b = {0, b2, b3, empty, 0, 0, 0};
    const Move c = {0, c2, c3, empty, 0, 0, 0};
    const Move d = {0, d2, d3, empty, 0, 0, 0};
    struct Step {
        Move move;
        int score;
        Move k1, k2, k3;
        int s1, s2;
    };
    const Step steps[] = {
        {a, 10, a, no_move, no_move, 10, -mate_value},
        {b, 20, b, a, no_move, 20, 10},
        {c, 15, b, c, a, 20, 15},
        {d, 15, b, c, a, 20, 15}, // not above either score: nothing changes
        {a, 30, a, b, c, 30, 20}, // a known move is not looked for
    };
    for (const Step &s : steps) {
        record_killer(s.move, s.score);
        EXPECT_TRUE(same_move(killer1[ply], s.k1)) << s.score;
        EXPECT_TRUE(same_move(killer2[ply], s.k2)) << s.score;
        EXPECT_TRUE(same_move(killer3[ply], s.k3)) << s.score;
        EXPECT_EQ(killer1_score[ply], s.s1);
        EXPECT_EQ(killer2_score[ply], s.s2);
    }
    reset_killer_scores();
    EXPECT_EQ(killer1_score[ply], -mate_value);
    EXPECT_TRUE(same_move(killer1[ply], a)); // the moves stay
}

TEST_F(Ordering, HistoryIsCapped) {
    const Move quiet = list[index_of("h1g1")];
    history_of(quiet) = history_limit - 3;
    add_history(quiet, 30);
    EXPECT_EQ(history_of(quiet), history_limit);
    iteration_depth = 1;
    EXPECT_GE(score_of("h1g1"), 0);
}

// The search hands out a node's moves through a MoveQueue: two pick-best
// scans, then one sort of the rest. Its order must be pick-best's, ties
// included, on the move lists of real positions (the perft reference rows
// and every position one move after them), scored without history and
// killers (many equal scores) and with them.
TEST(MoveQueue, SameOrderAsRepeatedPickBest) {
    reset_search();
    const std::vector<PerftRow> rows = read_perft_rows();
    ASSERT_GE(rows.size(), 50u);
    uint32_t random = 12345; // a fixed sequence of history values
    auto next_random = [&random] {
        random = random * 1103515245u + 12345u;
        return random >> 8;
    };
    int lists = 0;
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(set_up_perft_row(row)) << row.moves;
        walk_tree(1, [&] {
            if (testing::Test::HasFatalFailure()) return;
            MoveList list;
            int count = 0;
            generate_moves(list, &count);
            for (int variant = 0; variant < 2; ++variant) {
                clear_ordering_tables();
                Move hash_move = no_move;
                if (variant == 1 && count > 0) {
                    for (int i = 0; i < count; ++i)
                        history_of(list[i]) = next_random() % 64;
                    killer1[ply] = list[next_random() % count];
                    killer2[ply] = list[next_random() % count];
                    killer3[ply] = list[next_random() % count];
                    hash_move = list[next_random() % count];
                }
                iteration_depth = 2;
                int picked[max_moves], queued[max_moves];
                order_moves(list, picked, count, hash_move);
                std::memcpy(queued, picked, sizeof(int) * count);
                MoveQueue queue;
                start_queue(queue, queued, count);
                int handed = 0;
                for (int i = next_move(picked, count); i >= 0; i = next_move(picked, count)) {
                    ASSERT_EQ(next_in_queue(queue), i)
                        << "move " << handed << " after " << row.moves << ", variant " << variant;
                    ++handed;
                }
                ASSERT_EQ(next_in_queue(queue), -1);
                ASSERT_EQ(handed, count);
                ++lists;
            }
        });
    }
    EXPECT_GT(lists, 3000);
    clear_ordering_tables();
}

} // namespace
