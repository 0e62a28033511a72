// Analysis and pondering through the real program: thinking lines that
// belong to the position of the moment, the status line, no move played in
// analysis, and pondering on the opponent's time.
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"

namespace {

// A thinking line of xboard mode: depth, score, centiseconds, nodes, line.
struct Thinking {
    int depth = 0;
    int score = 0;
    long centiseconds = 0;
    long nodes = 0;
    std::vector<std::string> pv;
};

bool read_thinking(const std::string &line, Thinking *t) {
    std::istringstream in(line);
    if (!(in >> t->depth >> t->score >> t->centiseconds >> t->nodes)) return false;
    t->pv.clear();
    std::string move;
    while (in >> move)
        t->pv.push_back(move);
    return true;
}

struct Status {
    long centiseconds = 0, nodes = 0;
    int depth = 0, left = 0, total = 0;
};

bool read_status(const std::string &line, Status *s) {
    return std::sscanf(line.c_str(), "stat01: %ld %ld %d %d %d", &s->centiseconds, &s->nodes,
                       &s->depth, &s->left, &s->total) == 5;
}

std::vector<std::string> lines_after_start(const ProcessResult &result) {
    std::vector<std::string> lines;
    const std::string start = start_output();
    EXPECT_EQ(result.out.rfind(start, 0), 0u);
    std::istringstream in(result.out.substr(start.size()));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// True when every move of the line is legal in turn from the current
// position (which is left as it was).
bool line_is_legal(const std::vector<std::string> &pv) {
    int played = 0;
    bool legal = true;
    for (const std::string &text : pv) {
        if (!play_game_move(text.c_str())) {
            legal = false;
            break;
        }
        ++played;
    }
    if (played > 0) take_back_moves(played);
    return legal;
}

// The positions the session below analyses, in order.
void start_position() {
    clear_position();
    new_game();
}
void after_e2e4() {
    start_position();
    play_game_move("e2e4");
}
void queen_ending() {
    start_position();
    set_position("4k3/8/8/8/8/8/8/3QK3", white);
}

int legal_move_count() {
    MoveList legal;
    return legal_moves(legal);
}

TEST(CliThinking, AnalysisFollowsMovesUndoEditAndNewAndAnswersTheStatus) {
    ProcessOptions options =
        options_with_input(joined({"xboard", "protover 2", "new", "post", "analyze"}));
    options.close_input = false;
    options.steps = {
        {3000, ".\n"},       {1000, ".\ne2e4\n"},
        {1500, ".\nundo\n"}, {1500, ".\nedit\n#\nKe1\nQd1\nc\nKe8\n.\n"},
        {1500, ".\nnew\n"},  {1500, ".\nexit\nping 7\n"},
        {500, "quit\n"},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    const std::vector<std::string> lines = lines_after_start(result);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1] + "\n", feature_line);
    EXPECT_EQ(lines.back(), "pong 7");

    // the positions in order; a new analysis begins again at the first
    // posted depth, so a depth below the one before starts the next position
    const std::vector<std::function<void()>> positions = {
        start_position, after_e2e4, start_position, queen_ending, start_position};
    // the status lines: two in the first position, then one before each change
    const std::vector<size_t> status_position = {0, 0, 1, 2, 3, 4};
    size_t position = 0, statuses = 0;
    int last_depth = 0;
    std::vector<Status> status;
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string &line = lines[i];
        EXPECT_EQ(line.rfind("move", 0), std::string::npos) << line;
        Status s;
        if (read_status(line, &s)) {
            ASSERT_LT(statuses, status_position.size()) << line;
            // a status line may come before the first thinking line of the
            // position it belongs to, never after the next position's
            ASSERT_LE(position, status_position[statuses]) << line;
            position = status_position[statuses];
            positions[position]();
            EXPECT_EQ(s.total, legal_move_count()) << line;
            EXPECT_GE(s.left, 0) << line;
            EXPECT_LE(s.left, s.total) << line;
            EXPECT_GE(s.depth, 1) << line;
            status.push_back(s);
            ++statuses;
            continue;
        }
        Thinking t;
        ASSERT_TRUE(read_thinking(line, &t)) << line;
        if (t.depth < last_depth) ++position;
        last_depth = t.depth;
        ASSERT_LT(position, positions.size()) << line;
        positions[position]();
        EXPECT_FALSE(t.pv.empty()) << line;
        EXPECT_TRUE(line_is_legal(t.pv)) << "position " << position << ": " << line;
    }
    EXPECT_EQ(position, positions.size() - 1);
    ASSERT_EQ(status.size(), status_position.size());
    // the first "." did not end the analysis: a second later it is further on
    EXPECT_GT(status[1].nodes, status[0].nodes);
    EXPECT_GE(status[1].depth, status[0].depth);
    EXPECT_GT(status[1].centiseconds, status[0].centiseconds);
}

TEST(CliThinking, AFinishedGameIsAnalysedToNothingAndAMateEndsTheAnalysis) {
    ProcessOptions options = options_with_input(
        joined({"xboard", "new", "post", "force", "f2f3", "e7e5", "g2g4", "analyze"}));
    options.close_input = false;
    options.steps = {
        // black mates with d8h4: analysed until the mate is shown, then it waits
        {3000, ".\n"},
        {1000, ".\n"},
        // white is mated: nothing to analyse
        {100, "d8h4\n"},
        {1000, ".\nexit\nping 1\n"},
        {300, "quit\n"},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    const std::vector<std::string> lines = lines_after_start(result);
    std::vector<Status> status;
    std::vector<Thinking> thinking;
    for (const std::string &line : lines) {
        Status s;
        Thinking t;
        if (read_status(line, &s))
            status.push_back(s);
        else if (read_thinking(line, &t))
            thinking.push_back(t);
        else
            EXPECT_TRUE(line == "" || line == "pong 1") << line;
    }
    ASSERT_EQ(status.size(), 3u);
    ASSERT_FALSE(thinking.empty());
    EXPECT_EQ(thinking.back().score, 999998);
    EXPECT_EQ(thinking.back().pv, std::vector<std::string>({"d8h4"}));
    // the analysis had ended before the first ".": nothing moved since
    EXPECT_EQ(status[0].nodes, status[1].nodes);
    EXPECT_EQ(status[0].depth, status[1].depth);
    EXPECT_EQ(status[0].left, 0);
    // the mated position: no search at all
    EXPECT_EQ(status[2].nodes, 0);
    EXPECT_EQ(status[2].depth, 0);
    EXPECT_EQ(status[2].total, 0);
    EXPECT_EQ(lines.back(), "pong 1");
}

} // namespace
