// Analysis and pondering in-process: the open search against the search of
// a think, finished games, a mate found, the status line, the commands, and
// a ponder that leaves the game as it found it.
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "game/game.h"
#include "search/alphabeta.h"
#include "search/timing.h"
#include "support/stdin_pipe.h"

namespace {

struct Status {
    long centiseconds = -1, nodes = -1;
    int depth = -1, left = -1, total = -1;
};

// The numbers of a "stat01:" line; depth -1 when the text is none.
Status read_status(const std::string &text) {
    Status s;
    char end = '\0';
    if (std::sscanf(text.c_str(), "stat01: %ld %ld %d %d %d%c", &s.centiseconds, &s.nodes, &s.depth,
                    &s.left, &s.total, &end) != 6 ||
        end != '\n')
        s.depth = -1;
    return s;
}

Status open_search_status() {
    return read_status(capture_stdout([] { print_open_search_status(); }));
}

int legal_move_count() {
    MoveList legal;
    return legal_moves(legal);
}

// The lines of a text.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return lines;
}

class OpenSearchTest : public EngineTest {};

TEST_F(OpenSearchTest, SearchesAsAThinkDoesAndLeavesTheThinksFiguresAlone) {
    ASSERT_TRUE(play_moves({"e2e4", "e7e5", "g1f3"}));
    const int total = legal_move_count();
    depth_limit = 5;
    clear_hash_table();
    post_thinking = false;
    // what the last think left behind
    node_count = 123;
    qnode_count = 45;
    previous_root_score = 77;
    iteration_depth = 9;
    game_result = result_none;
    const WallTime think_start = {1000, 5};
    start_time = think_start;

    bool finished = false;
    start_open_search();
    const std::string out = capture_stdout([&] { finished = continue_open_search(); });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(open_search_finished());
    EXPECT_EQ(out, "");
    EXPECT_EQ(node_count, 123);
    EXPECT_EQ(qnode_count, 45);
    EXPECT_EQ(previous_root_score, 77);
    EXPECT_EQ(iteration_depth, 9);
    EXPECT_EQ(start_time.seconds, think_start.seconds);
    EXPECT_EQ(start_time.milliseconds, think_start.milliseconds);
    const Status status = open_search_status();
    EXPECT_EQ(status.depth, 5);
    EXPECT_EQ(status.left, 0);
    EXPECT_EQ(status.total, total);
    EXPECT_GE(status.centiseconds, 0);

    // the same tree as the fixed-depth search from the same empty table
    clear_hash_table();
    search_fixed_depth(5);
    EXPECT_EQ(status.nodes, node_count);
    // a finished open search searches nothing more
    EXPECT_TRUE(continue_open_search());
    EXPECT_EQ(open_search_status().nodes, status.nodes);
}

TEST_F(OpenSearchTest, FinishedGamesAreAnalysedToNothing) {
    struct Case {
        const char *name;
        std::vector<const char *> moves;
        const char *placement; // or a position of its own
        int side;
    };
    const std::vector<Case> cases = {
        {"white mated", {"f2f3", "e7e5", "g2g4", "d8h4"}, nullptr, white},
        {"stalemate", {}, "7k/5Q2/6K1/8/8/8/8/8", black},
        {"dead position", {}, "8/8/4k3/8/8/3BK3/8/8", white},
        {"threefold repetition",
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         nullptr,
         white},
    };
    for (const Case &c : cases) {
        new_game();
        if (c.placement != nullptr) {
            ASSERT_TRUE(set_position(c.placement, c.side)) << c.name;
        }
        for (const char *move : c.moves)
            ASSERT_TRUE(play_game_move(move)) << c.name << " " << move;
        post_thinking = true;
        xboard_mode = true;
        game_result = result_none;
        bool finished = false;
        start_open_search();
        const std::string out = capture_stdout([&] { finished = continue_open_search(); });
        EXPECT_TRUE(finished) << c.name;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_EQ(game_result, result_none) << c.name; // the game's result is not the search's
        const Status status = open_search_status();
        EXPECT_EQ(status.depth, 0) << c.name;
        EXPECT_EQ(status.nodes, 0) << c.name;
        EXPECT_EQ(status.left, 0) << c.name;
        EXPECT_EQ(status.total, legal_move_count()) << c.name;
    }
}

// The design's search stops once the mate's line is shown; the strong
// search, whose first mate scores may come from its table with a line that
// does not reach the mate, once it has searched 8 plies past the mate.
TEST_F(OpenSearchTest, AMateFoundEndsTheDeepeningOnceShown) {
    struct Case {
        int search;
        int last_depth;
    };
    const Case cases[] = {{search_design, first_posted_iteration}, {search_strong, 2 + 8}};
    for (const Case &c : cases) {
        new_game();
        ASSERT_TRUE(set_position("6k1/5ppp/8/8/8/8/8/R5K1", white));
        search_choice = c.search;
        post_thinking = true;
        xboard_mode = true;
        bool finished = false;
        start_open_search();
        const std::string out = capture_stdout([&] { finished = continue_open_search(); });
        search_choice = search_design;
        EXPECT_TRUE(finished) << c.search;
        const std::vector<std::string> lines = lines_of(out);
        ASSERT_FALSE(lines.empty()) << out;
        int depth = 0, score = 0;
        long centiseconds = 0, nodes = 0;
        char pv[16] = "";
        ASSERT_EQ(std::sscanf(lines.back().c_str(), "%d %d %ld %ld %15s", &depth, &score,
                              &centiseconds, &nodes, pv),
                  5)
            << out;
        EXPECT_EQ(depth, c.last_depth) << out;
        EXPECT_EQ(score, mate_value - 2) << out;
        EXPECT_STREQ(pv, "a1a8") << out;
        EXPECT_EQ(open_search_status().depth, c.last_depth) << out;
        EXPECT_EQ(game_result, result_none);
    }
}

TEST_F(EngineTest, AnalyzeExitAndTheStatusRequest) {
    // console mode knows none of them: "exit" there still ends the program,
    // which this test cannot run, so only "analyze" and "." are tried
    EXPECT_EQ(run_line("analyze"), "Illegal move: analyze\n");
    EXPECT_FALSE(analyze_mode);
    EXPECT_EQ(run_line("."), "Illegal move: .\n");

    xboard_mode = true;
    show_diagram = false;
    EXPECT_EQ(run_line("."), ""); // outside analysis: an unknown line
    EXPECT_EQ(run_line("analyze"), "");
    EXPECT_TRUE(analyze_mode);
    EXPECT_TRUE(force_mode); // the engine plays no move in analysis
    // nothing analysed yet
    EXPECT_EQ(run_line("."), "stat01: 0 0 0 0 0\n");
    depth_limit = 1; // the analysis ends at once, before any input check
    capture_stdout([] { analyse_position(); });
    const Status status = read_status(run_line("."));
    EXPECT_EQ(status.depth, 1);
    EXPECT_GT(status.nodes, 0);
    EXPECT_EQ(status.total, legal_move_count());
    EXPECT_EQ(status.left, 0);
    // a refused set-up is not analysed: a status of nothing, not the last one
    EXPECT_EQ(run_line("edit"), "");
    EXPECT_EQ(run_line("#"), "");
    EXPECT_EQ(run_line("Ke1"), "");
    EXPECT_EQ(run_line("."), "tellusererror Illegal position: no black king\n");
    EXPECT_EQ(run_line("."), "stat01: 0 0 0 0 0\n");
    EXPECT_EQ(run_line("new"), "");
    // a move is played in analysis as in force mode
    EXPECT_EQ(run_line("e2e4"), "");
    EXPECT_EQ(history_count, 1);
    // "new" in analysis starts the game again, analysis stays on
    EXPECT_EQ(run_line("new"), "");
    EXPECT_TRUE(analyze_mode);
    EXPECT_EQ(history_count, 0);
    EXPECT_EQ(run_line("EXIT"), "");
    EXPECT_FALSE(analyze_mode);
    EXPECT_TRUE(force_mode); // no move of its own on leaving
    EXPECT_EQ(run_line("."), "");
}

TEST_F(DriverTest, HardAndEasySwitchPondering) {
    EXPECT_FALSE(ponder_enabled);
    EXPECT_EQ(run_line("hard"), "");
    EXPECT_TRUE(ponder_enabled);
    EXPECT_EQ(run_line("easy"), "");
    EXPECT_FALSE(ponder_enabled);
    EXPECT_EQ(run_line("HARD"), "");
    EXPECT_TRUE(ponder_enabled);
    run_line("new");
    EXPECT_TRUE(ponder_enabled); // "new" leaves it as it is
}

// Standard input as an open pipe with nothing in it, for as long as it
// lives: no line is waiting, whatever the test program's own input is.
struct QuietInput {
    StdinPipe pipe;
    QuietInput() { take_over_stdin(&pipe); }
    ~QuietInput() { give_back_stdin(&pipe); }
};

TEST_F(EngineTest, APonderPlaysTheExpectedReplyAndTakesItBack) {
    QuietInput quiet;
    xboard_mode = true;
    post_thinking = true;
    ponder_enabled = true;
    depth_limit = 3; // no input check before depth 4: the search cannot be cut short
    engine_side = white;
    capture_stdout([] { engine_turn(); });
    ASSERT_EQ(history_count, 1);
    ASSERT_NE(expected_reply.from, 0);
    const std::string reply = move_text(expected_reply);
    ASSERT_TRUE(may_ponder());

    auto before = std::make_unique<PositionSnapshot>();
    take_snapshot(before.get());
    node_count = 5;
    const std::string out = capture_stdout([] { ponder(); });
    EXPECT_STREQ(snapshot_difference(*before), nullptr);
    EXPECT_EQ(game_result, result_none);
    EXPECT_EQ(node_count, 5); // "nodes" still tells of the engine's own think
    // thinking lines of the position after the reply: their first move is
    // the engine's own, legal once the reply is on the board
    const std::vector<std::string> lines = lines_of(out);
    ASSERT_FALSE(lines.empty()) << out;
    ASSERT_TRUE(play_game_move(reply.c_str()));
    for (const std::string &line : lines) {
        int depth = 0, score = 0;
        long centiseconds = 0, nodes = 0;
        char first[16] = "";
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %ld %ld %15s", &depth, &score, &centiseconds,
                              &nodes, first),
                  5)
            << line;
        Move move;
        EXPECT_EQ(text_to_move(first, &move), 1) << line;
    }
    EXPECT_TRUE(take_back_moves(1));

    // no pondering in force mode, after another move, or with it off
    force_mode = true;
    EXPECT_FALSE(may_ponder());
    force_mode = false;
    ponder_enabled = false;
    EXPECT_FALSE(may_ponder());
    ponder_enabled = true;
    ASSERT_TRUE(play_game_move(reply.c_str()));
    EXPECT_FALSE(may_ponder());
    ASSERT_TRUE(take_back_moves(1));
    ASSERT_TRUE(may_ponder());
    // nor while a line is waiting: it is read first
    ASSERT_TRUE(write_to_stdin(&quiet.pipe, "ping 1\n"));
    EXPECT_FALSE(may_ponder());
}

} // namespace
