// The root, the alpha-beta and the quiescence search, think and its output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "position/keys.h"
#include "search/alphabeta.h"
#include "search/timing.h"
#include "search_support.h"

namespace {

class Search : public testing::Test {
  protected:
    void SetUp() override {
        reset_search();
        line_length = 0;
    }
    void TearDown() override {
        xboard_mode = false;
        post_thinking = false;
        captures_only = false;
        moves_per_control = 30;
        base_time = 60000;
        time_bank = 0;
    }
};

// White mates with Ra8; the mirror has black mate with Ra1.
TEST_F(Search, MateInOneIsPlayedAndFlagged) {
    struct Case {
        bool mirrored;
        const char *move;
        int result;
    };
    const Case cases[] = {{false, "a1a8", result_white_mates}, {true, "a8a1", result_black_mates}};
    for (const Case &c : cases) {
        reset_search();
        set_position("7k/8/6K1/8/8/8/8/R7", white);
        if (c.mirrored) mirror_position();
        const Move move = search_fixed_depth(3);
        EXPECT_EQ(text_of(move), c.move);
        EXPECT_EQ(root_score, mate_value - 2);
        EXPECT_EQ(game_result, c.result);
        // the mated position is stored as mated at distance 0
        MoveList list;
        ASSERT_TRUE(text_to_move(c.move, &list[0]));
        make_move(list, 0);
        EXPECT_EQ(hash_slot().key_high, position_key.high);
        EXPECT_EQ(hash_slot().score, -mate_value);
    }
}

TEST_F(Search, GameOverAtTheRoot) {
    struct Case {
        const char *placement;
        int side;
        bool mirrored;
        int result;
    };
    const Case cases[] = {
        {"R6k/8/6K1/8/8/8/8/8", black, false, result_white_mates}, // black is mated
        {"R6k/8/6K1/8/8/8/8/8", black, true, result_black_mates},  // white is mated
        {"7k/8/6Q1/8/8/8/8/K7", black, false, result_stalemate},
        {"7k/8/6Q1/8/8/8/8/K7", black, true, result_stalemate},
    };
    for (const Case &c : cases) {
        reset_search();
        set_position(c.placement, c.side);
        if (c.mirrored) mirror_position();
        const Move move = think();
        EXPECT_EQ(move.from, 0) << c.placement;
        EXPECT_EQ(game_result, c.result) << c.placement;
    }
}

TEST_F(Search, ThreefoldRepetitionAtTheRoot) {
    ASSERT_TRUE(play_game_moves({"g1f3", "g8f6", "f3g1", "f6g8"}));
    // twice: the game goes on
    EXPECT_NE(search_fixed_depth(2).from, 0);
    EXPECT_EQ(game_result, result_none);
    ASSERT_TRUE(play_game_moves({"g1f3", "g8f6", "f3g1", "f6g8"}));
    // three times
    const Move move = think();
    EXPECT_EQ(move.from, 0);
    EXPECT_EQ(game_result, result_repetition);
    EXPECT_EQ(root_score, 0);
    EXPECT_EQ(pv_length[1], 0);
}

TEST_F(Search, FiftyMoveRuleAtTheRoot) {
    struct Case {
        int fifty;
        bool moves;
        int result;
    };
    const Case cases[] = {{100, true, result_none}, {101, false, result_fifty_moves}};
    for (const Case &c : cases) {
        reset_search();
        set_position("4k3/8/8/8/8/8/4P3/R3K3", white);
        fifty_count = c.fifty;
        const Move move = search_fixed_depth(2);
        EXPECT_EQ(move.from != 0, c.moves) << c.fifty;
        EXPECT_EQ(game_result, c.result) << c.fifty;
        EXPECT_GT(node_count, 20) << "the moves are searched either way";
    }
    EXPECT_EQ(root_score, 0);
}

// White is a rook up; the nightriders on h1 and a8 shuffle h1-g3 and a8-b6.
TEST_F(Search, RepetitionsInsideTheSearch) {
    struct Case {
        int fifty_before;
        std::vector<const char *> game, line;
        bool draw;
    };
    const Case cases[] = {
        // once in the line, root included: a draw
        {0, {}, {"h1g3", "a8b6", "g3h1", "b6a8"}, true},
        // once in the game before the root: not yet
        {10, {"h1g3", "a8b6"}, {"g3h1", "b6a8"}, false},
        // twice in the game before the root: a draw
        {0, {"h1g3", "a8b6", "g3h1", "b6a8", "h1g3", "a8b6"}, {"g3h1", "b6a8"}, true},
    };
    for (const Case &c : cases) {
        reset_search();
        line_length = 0;
        set_position("n6k/8/8/8/8/8/8/R5KN", white);
        fifty_count = c.fifty_before;
        ASSERT_TRUE(play_game_moves(c.game));
        ply = 1;
        ASSERT_TRUE(play_line(c.line));
        pv_length[ply] = 40; // a stale line must not survive the early return
        const int score = search(-mate_value, mate_value, 1, true);
        if (c.draw) {
            EXPECT_EQ(score, 0);
            EXPECT_EQ(pv_length[ply], ply);
        } else {
            EXPECT_GT(score, 300);
        }
    }
}

TEST_F(Search, FailHardWindows) {
    EXPECT_EQ(search(5000, 5001, 2, true), 5000);
    EXPECT_EQ(search(-5001, -5000, 2, true), -5000);
    ply = 1;
    EXPECT_EQ(search(5000, 5001, 3, true), 5000);
    EXPECT_EQ(ply, 1);
    EXPECT_EQ(history_count, 0);
    EXPECT_TRUE(position_is_ok());
}

// A null move that fails high ends the node at once; an upper bound from
// nearly full depth in the table forbids it, one from further away does not.
TEST_F(Search, TableAdviceSuppressesTheNullMove) {
    ply = 1;
    const auto nodes_with_entry = [](int entry_depth) {
        clear_hash_table();
        clear_search_tables();
        if (entry_depth >= 0) {
            HashEntry &entry = hash_slot();
            entry = HashEntry{
                position_key.low, position_key.high, static_cast<uint8_t>(entry_depth), -5000,
                no_move,          bound_upper};
            retag_hash_slot();
        }
        node_count = 0;
        EXPECT_EQ(search(-100, -50, 3, true), -50);
        return node_count;
    };
    const int64_t plain = nodes_with_entry(-1);
    EXPECT_EQ(nodes_with_entry(0), plain);       // depth 3 - 3: no advice
    EXPECT_GT(nodes_with_entry(1), plain + 100); // depth 3 - 2: all moves searched
}

// A side in check at depth 0 is searched one more ply below ply 31 only.
TEST_F(Search, CheckExtensionStopsAtPly31) {
    set_position("R6k/8/6K1/8/8/8/8/8", black);
    ply = 30;
    EXPECT_EQ(search(-mate_value, mate_value, 0, true), 30 - mate_value);
    clear_hash_table(); // the mate found at ply 30 would be read back
    ply = 31;
    EXPECT_EQ(search(-mate_value, mate_value, 0, true), evaluate());
}

// From ply 31 a side in check reaches the quiescence search unextended, and
// there it is still in check: the queen's capture on c3 leaves the king on
// h8 attacked by the rook, so no move is searched.
TEST_F(Search, QuiescenceInCheckFromPly31SearchesNoIllegalMove) {
    set_position("R6k/8/8/8/2q5/2P5/8/6K1", black);
    ply = 31;
    node_count = 0;
    EXPECT_EQ(search(-mate_value, mate_value, 0, true), evaluate());
    EXPECT_EQ(node_count, 0);
    EXPECT_TRUE(position_is_ok());
}

TEST_F(Search, Quiescence) {
    // the rook on d1 can take the queen on d5
    set_position("k7/8/8/3q4/8/8/8/3R2K1", white);
    captures_only = true;
    const int stand_pat = evaluate();
    pv_length[ply] = 12; // stale
    EXPECT_EQ(quiescence(-mate_value, mate_value, 0), stand_pat);
    EXPECT_EQ(pv_length[ply], ply);
    EXPECT_EQ(quiescence(-mate_value, stand_pat - 50, 30), stand_pat); // fail-soft stand pat
    EXPECT_EQ(quiescence(stand_pat - 10, stand_pat + 10, 30), stand_pat + 10); // capture: beta
    EXPECT_EQ(qnode_count, 1);
    EXPECT_EQ(node_count, 1);
    // no capture at all: the evaluation, even below alpha
    set_position("k7/8/8/8/8/8/8/3R2K1", white);
    captures_only = true;
    const int quiet = evaluate();
    EXPECT_EQ(quiescence(quiet + 100, quiet + 200, 30), quiet);
    captures_only = false;
}

TEST_F(Search, RootFlagsAFallingScore) {
    struct Case {
        int previous;
        bool dropped;
    };
    const Case cases[] = {{5000, true}, {-5000, false}};
    for (const Case &c : cases) {
        reset_search();
        previous_root_score = c.previous;
        EXPECT_NE(root_search(1).from, 0);
        EXPECT_EQ(score_dropped, c.dropped);
    }
}

TEST_F(Search, StopDuringTheFirstRootMoveDiscardsTheIteration) {
    iteration_depth = 4;
    time_for_move = -1;
    may_extend_time = false;
    node_count = 4095; // the first child is node 4096: the check runs and stops
    EXPECT_EQ(root_search(4).from, 0);
    EXPECT_TRUE(iteration_discarded);
    EXPECT_TRUE(stop_search);
}

TEST_F(Search, SameSearchSameResult) {
    ASSERT_TRUE(play_game_moves({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"}));
    Move moves[2];
    int scores[2];
    int64_t nodes[2];
    for (int run = 0; run < 2; run++) {
        clear_hash_table();
        moves[run] = search_fixed_depth(5);
        scores[run] = root_score;
        nodes[run] = node_count;
    }
    EXPECT_TRUE(same_move(moves[0], moves[1]));
    EXPECT_EQ(scores[0], scores[1]);
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_GT(nodes[0], 1000);
    EXPECT_GE(node_count, qnode_count);
}

TEST_F(Search, ShortAllotmentStillSearchesThreeIterations) {
    moves_per_control = 40;
    base_time = 30000;
    time_bank = -3000; // an overrun: the allotment is negative
    post_thinking = true;
    start_time = get_wall_time();
    testing::internal::CaptureStdout();
    const Move move = think();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(time_for_move, -1350);
    MoveList list;
    EXPECT_EQ(text_to_move(text_of(move).c_str(), &list[0]), 1);
    // thinking lines from iteration 3 only
    ASSERT_FALSE(out.empty());
    size_t start = 0;
    while (start < out.size()) {
        EXPECT_EQ(out.compare(start, 2, "3 "), 0) << out;
        start = out.find('\n', start) + 1;
    }
    // the bank takes the overrun
    EXPECT_LE(time_bank, -1000 - 1350);
    EXPECT_GT(time_bank, -1000 - 1350 - 1000);
}

TEST_F(Search, ThinkingLines) {
    struct Case {
        bool xboard;
        int score, length;
        const char *expected; // xboard: after the elapsed time
    };
    const Case cases[] = {
        {false, 35, 3, "7  0.35  e2e4 e7e5 \n"},
        {false, -50, 2, "7 -0.50  e2e4 \n"},
        {false, mate_value - 2, 1, "7  9999.98  \n"},
        {true, mate_value - 2, 3, " 1234 e2e4 e7e5 \n"},
        {true, -7, 0, " 1234 \n"},
    };
    pv_table[1][1] = Move{0, e2, e4, empty, 0, 0, 0};
    pv_table[1][2] = Move{0, e7, e5, empty, 0, 0, 0};
    iteration_depth = 7;
    node_count = 1234;
    for (const Case &c : cases) {
        xboard_mode = c.xboard;
        pv_length[1] = c.length;
        start_time = get_wall_time();
        testing::internal::CaptureStdout();
        print_thinking(c.score);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!c.xboard) {
            EXPECT_EQ(out, c.expected);
        } else {
            const std::string head = "7 " + std::to_string(c.score) + " ";
            EXPECT_EQ(out.compare(0, head.size(), head), 0) << out;
            const std::string tail = c.expected;
            ASSERT_GE(out.size(), tail.size());
            EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
        }
    }
}

} // namespace
