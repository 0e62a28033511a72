// Two ketril processes play a whole game against each other through the
// referee, which hands each engine's move to the other and replays the game on
// its own board, so every move and every announced result is checked.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "support/process.h"
#include "support/referee.h"

TEST(CliSelfplay, TwoEnginesPlayAGameWithoutIllegalMoves) {
    signal(SIGPIPE, SIG_IGN);
    const std::string directory = make_temp_directory();
    ASSERT_FALSE(directory.empty());
    EngineProcess engines[2]; // [1] plays white, [0] black
    std::string fault;
    for (int side = 0; side < 2; ++side) {
        ASSERT_TRUE(start_engine(&engines[side], {}, directory, directory + "/stderr.txt"));
        ASSERT_TRUE(handshake(&engines[side], 10000, &fault)) << fault;
    }
    // Five seconds on each clock before every move: about a twelfth of a second a move.
    RefereeOptions options;
    options.working_directory = directory;
    options.clock_centiseconds = 500;
    options.max_plies = 160;
    options.move_timeout_ms = 30000;
    const GameRecord game = play_game(engines, options, 1);
    EXPECT_EQ(game.fault, "");
    EXPECT_NE(game.outcome, outcome_fault);
    EXPECT_GT(game.plies, 0);
    for (EngineProcess &engine : engines) {
        EXPECT_EQ(engine.transcript.find("Illegal move"), std::string::npos);
        EXPECT_EQ(stop_engine(&engine, 5000), 0);
    }
    std::printf("selfplay: %d plies, %s\n", game.plies, outcome_name(game.outcome));
    remove_directory_tree(directory);
}
