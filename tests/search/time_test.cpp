// Time allocation and the clock check inside the search.
#include <gtest/gtest.h>

#include "search/timing.h"
#include "search_support.h"

namespace {

class TimeControl : public testing::Test {
  protected:
    void SetUp() override {
        reset_search();
        time_increment = 0;
        engine_clock = 0;
        opponent_clock = 0;
    }
    void TearDown() override {
        xboard_mode = false;
        time_increment = 0;
        engine_clock = 0;
        opponent_clock = 0;
    }
};

TEST_F(TimeControl, MovesPerControl) {
    struct Case {
        int moves, base, bank;
        int time, bank_after;
    };
    const Case cases[] = {
        {40, 5 * 6000, 0, 650, 0}, // 40 moves in 5 minutes
        {30, 10 * 6000, 0, 1900, 0},
        {40, 5 * 6000, 300, 850, 100}, // two thirds of the bank are spent
        {40, 5 * 6000, -301, 449, -101},
        {40, 30 * 100, -3000, -2025, -1000}, // overrun: the allotment goes negative
    };
    for (const Case &c : cases) {
        moves_per_control = c.moves;
        base_time = c.base;
        time_bank = c.bank;
        allocate_time();
        EXPECT_EQ(time_for_move, c.time) << c.moves << "/" << c.base << " bank " << c.bank;
        EXPECT_EQ(time_bank, c.bank_after);
    }
}

TEST_F(TimeControl, Incremental) {
    struct Case {
        bool xboard;
        int base, engine, opponent, increment;
        int moves_to_go, time;
    };
    const Case cases[] = {
        {true, 60000, 60000, 60000, 0, 30, 2000},  // equal clocks: a thirtieth
        {false, 60000, 30000, 60000, 0, 30, 1000}, // console: always 30 ...
        {false, 60000, 6000, 6000, 0, 60, 100},    // ... or 60 under a minute
        {true, 60000, 30000, 60000, 0, 50, 600},   // far behind: hurry
        {true, 60000, 40000, 44000, 0, 35, 1142},  // a little behind
        {true, 60000, 40000, 48000, 0, 40, 1000},
        {true, 60000, 60000, 40000, 0, 15, 4000}, // far ahead: take time
        {true, 60000, 60000, 52000, 0, 20, 3000},
        {true, 60000, 60000, 56000, 0, 25, 2400},
        {true, 60000, 40000, 40000, 0, 30, 1333},    // base time dented, clocks level
        {true, 18000, 18000, 18000, 0, 30, 600},     // a fast game, no increment
        {true, 6000, 6000, 6000, 0, 60, 100},        // +30 under one minute
        {true, 6000, 6000, 6000, 300, 30, 500},      // ... but not with 3 s increment
        {false, 60000, 60000, 60000, 500, 30, 2500}, // increment added
        {false, 60000, 1000, 1000, 300, 30, 333},
        {false, 60000, 700, 700, 300, 30, 223}, // two thirds of the increment
        {false, 60000, 200, 200, 300, 30, 6},   // no increment at all
    };
    for (const Case &c : cases) {
        xboard_mode = c.xboard;
        moves_per_control = 0;
        base_time = c.base;
        engine_clock = c.engine;
        opponent_clock = c.opponent;
        time_increment = c.increment;
        EXPECT_EQ(moves_to_go(), c.moves_to_go) << c.engine << " vs " << c.opponent;
        allocate_time();
        EXPECT_EQ(time_for_move, c.time) << c.engine << " vs " << c.opponent;
    }
}

TEST_F(TimeControl, CheckStopsOnceTheAllotmentIsUsed) {
    struct Case {
        int allotment; // the elapsed time is 1000 centiseconds
        bool may_extend, dropped;
        int clock;
        bool stops;
        int allotment_after;
        bool may_extend_after;
    };
    const Case cases[] = {
        {5000, true, true, 100000, false, 5000, true},  // time left
        {1000, false, true, 100000, true, 1000, false}, // used up
        {1000, true, false, 100000, true, 1000, true},  // used up, score steady
        {1000, true, true, 5000, true, 1000, false},    // five allotments do not fit
        {1000, true, true, 5001, false, 2000, false},   // doubled once
    };
    for (const Case &c : cases) {
        start_time = get_wall_time();
        start_time.seconds -= 10;
        time_for_move = c.allotment;
        may_extend_time = c.may_extend;
        score_dropped = c.dropped;
        engine_clock = c.clock;
        stop_search = false;
        check_time();
        EXPECT_EQ(stop_search, c.stops) << c.allotment << " clock " << c.clock;
        EXPECT_EQ(time_for_move, c.allotment_after);
        EXPECT_EQ(may_extend_time, c.may_extend_after);
    }
    // The doubled allotment running out stops the search, however the score goes.
    time_for_move = 900;
    may_extend_time = false;
    score_dropped = true;
    stop_search = false;
    check_time();
    EXPECT_TRUE(stop_search);
}

} // namespace
