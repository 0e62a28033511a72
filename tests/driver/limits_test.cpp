// Depth and time limits ("sd", "st") and the answer to a draw offer,
// in-process through the command loop's line handler.
#include <string>

#include "driver_fixture.h"
#include "search/timing.h"

namespace {

class LimitsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        move_time = 0;
    }
    void TearDown() override {
        move_time = 0;
        EngineTest::TearDown();
    }
};

TEST_F(LimitsTest, SdReadsADepthKeptWithinOneToThirtyAndNewLiftsIt) {
    struct Case {
        const char *line;
        int depth;
    };
    const Case cases[] = {
        {"sd 4", 4},
        {"SD 7", 7},
        {"sd", 7},
        {"sd x", 7},
        {"sd 0", 1},
        {"sd -3", 1},
        {"sd 99", max_iterations},
        {"sd 12", 12},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run_line(c.line), "") << c.line;
        EXPECT_EQ(depth_limit, c.depth) << c.line;
    }
    run_line("result 1-0");
    EXPECT_EQ(depth_limit, 12);
    run_line("new");
    EXPECT_EQ(depth_limit, max_iterations);
}

TEST_F(LimitsTest, AThinkStopsAtTheDepthLimitWithTheSameTreeAsWithoutIt) {
    ASSERT_TRUE(play_moves({"e2e4", "b8c6"}));
    run_line("level 40 5 0"); // nine seconds a move: time never cuts depth 5 short
    run_line("sd 5");
    engine_side = white;
    clear_hash_table();
    const std::string out = capture_stdout([] { engine_turn(); });
    EXPECT_EQ(iteration_depth, 5);
    const int64_t nodes = node_count;
    // the last thinking line is of depth 5, none is deeper
    EXPECT_NE(out.find("\n5 "), std::string::npos) << out;
    EXPECT_EQ(out.find("\n6 "), std::string::npos) << out;
    ASSERT_TRUE(take_back_moves(1));
    clear_hash_table();
    post_thinking = false;
    search_fixed_depth(5);
    EXPECT_EQ(nodes, node_count);
}

TEST_F(LimitsTest, StSetsAFixedTimePerMoveThatLevelTakesBack) {
    struct Case {
        const char *line;
        int centiseconds;
    };
    const Case cases[] = {
        {"st 3", 300}, {"st", 300}, {"ST 0.5", 50}, {"st 2.25", 225}, {"st -4", 0}, {"st 10", 1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run_line(c.line), "") << c.line;
        EXPECT_EQ(move_time, c.centiseconds) << c.line;
    }
    // a tenth kept in hand, at least 5 cs and at most half a second; all of
    // a time too short to keep the least margin twice
    const int allotments[][2] = {{1000, 950}, {6000, 5950}, {300, 270}, {100, 90},
                                 {50, 45},    {11, 6},      {10, 10},   {1, 1}};
    for (const auto &a : allotments) {
        move_time = a[0];
        allocate_time();
        EXPECT_EQ(time_for_move, a[1]) << a[0];
        EXPECT_EQ(fixed_move_allotment(a[0]), a[1]) << a[0];
    }
    run_line("level 40 5 0");
    EXPECT_EQ(move_time, 0);
    allocate_time();
    EXPECT_EQ(time_for_move, 5 * 6000 / 40 - 100);
}

TEST_F(LimitsTest, AFixedTimeIsNeitherExtendedNorBanked) {
    run_line("level 40 5 0");
    run_line("st 1");
    run_line("sd 3"); // the test needs no real think, only its bookkeeping
    time_bank = 0;
    engine_side = white;
    capture_stdout([] { engine_turn(); });
    EXPECT_FALSE(may_extend_time);
    EXPECT_EQ(time_bank, 0);
    // without it the design's think may extend and banks what it saves
    run_line("level 40 5 0");
    EXPECT_EQ(depth_limit, 3);
    engine_side = black;
    capture_stdout([] { engine_turn(); });
    EXPECT_TRUE(may_extend_time);
    EXPECT_GT(time_bank, 0);
}

TEST_F(LimitsTest, ADrawOfferIsTakenFromHalfAPawnBehind) {
    EXPECT_EQ(run_line("draw"), ""); // no search yet: nothing to go by
    struct Case {
        int score;
        const char *answer;
    };
    const Case cases[] = {
        {-50, "offer draw\n"}, {-49, ""}, {-999998, "offer draw\n"}, {0, ""}, {300, ""},
    };
    for (const Case &c : cases) {
        last_think_searched = true;
        last_think_score = c.score;
        EXPECT_EQ(run_line("draw"), c.answer) << c.score;
        EXPECT_EQ(run_line("DRAW"), c.answer) << c.score;
    }
    last_think_score = -500;
    run_line("new");
    EXPECT_EQ(run_line("draw"), "");
    last_think_searched = true;
    run_line("result 0-1");
    EXPECT_EQ(run_line("draw"), "");
}

TEST_F(LimitsTest, TheEnginesOwnSearchDecidesTheDrawOffer) {
    struct Case {
        const char *placement;
        int engine;
        const char *answer;
    };
    const Case cases[] = {
        // a queen and a rook down
        {"4k3/8/8/8/8/8/8/RQ2K3", black, "offer draw\n"},
        // a queen and a rook up
        {"4k3/8/8/8/8/8/8/RQ2K3", white, ""},
        // level
        {"4k3/4p3/8/8/8/8/4P3/4K3", white, ""},
    };
    for (const Case &c : cases) {
        run_line("new");
        run_line("level 40 0:01 0"); // depths 1 to 3
        ASSERT_TRUE(set_position(c.placement, c.engine));
        engine_side = c.engine;
        capture_stdout([] { engine_turn(); });
        ASSERT_TRUE(last_think_searched) << c.placement;
        EXPECT_EQ(run_line("draw"), c.answer) << c.placement << " " << last_think_score;
    }
}

} // namespace
