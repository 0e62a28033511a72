// A line waiting on standard input, here a POSIX pipe put in place of the
// descriptor: the console ignores it, xboard mode stops the search.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "position/notation.h"
#include "search/alphabeta.h"
#include "search/timing.h"
#include "search_support.h"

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
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved_stdin = dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin, 0);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    ASSERT_EQ(write(fds[1], "?\n", 2), 2);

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

    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    close(fds[0]);
    close(fds[1]);
    EXPECT_LT(took, 10000);
    EXPECT_TRUE(stop_search);
    MoveList list;
    EXPECT_EQ(text_to_move(text_of(move).c_str(), &list[0]), 1) << text_of(move);
}

} // namespace
