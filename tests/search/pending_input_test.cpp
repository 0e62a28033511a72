// A line waiting on standard input, here a pipe of the test's own put in
// its place: the console ignores it, xboard mode stops the search.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "position/notation.h"
#include "search/alphabeta.h"
#include "search/timing.h"
#include "search_support.h"
#include "support/stdin_pipe.h"

namespace {

class PendingInput : public testing::Test {
  protected:
    void SetUp() override { reset_search(); }
    void TearDown() override {
        xboard_mode = false;
        moves_per_control = 30;
        base_time = 60000;
        time_bank = 0;
    }
};

TEST_F(PendingInput, StopsTheSearchInXboardMode) {
    StdinPipe input;
    ASSERT_TRUE(take_over_stdin(&input));
    ASSERT_TRUE(write_to_stdin(&input, "?\n"));

    // at the console the input waits for the search
    xboard_mode = false;
    time_for_move = 100000;
    start_time = get_wall_time();
    stop_search = false;
    check_time();
    EXPECT_FALSE(stop_search);

    // an hour for the move, but a line is waiting
    xboard_mode = true;
    moves_per_control = 1;
    base_time = 360000;
    start_time = get_wall_time();
    const int64_t begin = millisecond_clock();
    const Move move = think();
    const int64_t took = millisecond_clock() - begin;

    give_back_stdin(&input);
    EXPECT_LT(took, 10000);
    EXPECT_TRUE(stop_search);
    MoveList list;
    EXPECT_EQ(text_to_move(text_of(move).c_str(), &list[0]), 1) << text_of(move);
}

} // namespace
