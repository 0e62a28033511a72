// Analysis and pondering through the real program: thinking lines that
// belong to the position of the moment, the status line, no move played in
// analysis, and pondering on the opponent's time.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "search/alphabeta.h"
#include "search/timing.h"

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
        Move move;
        if (text_to_move(text.c_str(), &move) != 1) {
            legal = false;
            break;
        }
        record_game_move(move); // as the driver plays it, so that it can be taken back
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

void pawn_ending() {
    start_position();
    set_position("4k3/8/8/3p4/4P3/8/8/4K3", black);
}

int legal_move_count() {
    MoveList legal;
    return legal_moves(legal);
}

TEST(CliThinking, AnalysisFollowsMovesUndoEditNewAndSetboardAndAnswersTheStatus) {
    ProcessOptions options =
        options_with_input(joined({"xboard", "protover 2", "new", "post", "analyze"}));
    options.close_input = false;
    options.steps = {
        {3000, ".\n"},
        {1000, ".\ne2e4\n"},
        {1500, ".\nundo\n"},
        {1500, ".\nedit\n#\nKe1\nQd1\nc\nKe8\n.\n"},
        {1500, ".\nnew\n"},
        {1500, ".\nsetboard 4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1\n"},
        {1500, ".\nexit\nping 7\n"},
        {500, "quit\n"},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    const std::vector<std::string> lines = lines_after_start(result);
    // the handshake's lines: the options, then the line with done=1
    const size_t feature_lines = static_cast<size_t>(count_occurrences(feature_line, "\n"));
    ASSERT_GE(lines.size(), feature_lines + 2);
    EXPECT_EQ(lines[0], "");
    std::string features;
    for (size_t k = 1; k <= feature_lines; ++k)
        features += lines[k] + "\n";
    EXPECT_EQ(features, feature_line);
    EXPECT_EQ(lines.back(), "pong 7");

    // the positions in order; a new analysis begins again at the first
    // posted depth, so a depth below the one before starts the next position
    const std::vector<std::function<void()>> positions = {
        start_position, after_e2e4, start_position, queen_ending, start_position, pawn_ending};
    // the status lines: two in the first position, then one before each change
    const std::vector<size_t> status_position = {0, 0, 1, 2, 3, 4, 5};
    size_t position = 0, statuses = 0;
    int last_depth = 0;
    std::vector<Status> status;
    for (size_t i = feature_lines + 1; i + 1 < lines.size(); ++i) {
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

TEST(CliThinking, DepthLimitFixedTimeAndADrawOffer) {
    ProcessOptions options =
        options_with_input(joined({"xboard", "new", "post", "force", "a2a3", "edit", "#", "Ke1",
                                   "Qd1", "Ra1", "c", "Ke8", ".", "level 40 60 0", "sd 4", "go"}));
    options.close_input = false;
    options.steps = {
        // black, a queen and a rook down, has moved: it takes a draw
        {3000, joined({"draw", "ping 1"})},
        // a fixed second per move, with the design's time control far longer
        {200, joined({"force", "new", "post", "level 40 60 0", "st 1", "go"})},
        {3000, joined({"nodes", "nps", "quit"})},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    const std::vector<std::string> lines = lines_after_start(result);
    size_t at = 1;
    int deepest = 0;
    Thinking t;
    for (; at < lines.size() && read_thinking(lines[at], &t); ++at)
        deepest = std::max(deepest, t.depth);
    EXPECT_EQ(deepest, 4);
    ASSERT_LT(at + 2, lines.size());
    EXPECT_EQ(lines[at].rfind("move ", 0), 0u) << lines[at];
    EXPECT_EQ(lines[at + 1], "offer draw");
    EXPECT_EQ(lines[at + 2], "pong 1");
    at += 3;
    for (; at < lines.size() && read_thinking(lines[at], &t); ++at)
        EXPECT_LT(t.centiseconds, 190) << lines[at]; // never the doubled allotment
    ASSERT_EQ(at + 3, lines.size()) << result.out;
    EXPECT_EQ(lines[at].rfind("move ", 0), 0u) << lines[at];
    long nodes = 0, nps = 0;
    ASSERT_EQ(std::sscanf(lines[at + 1].c_str(), "Number of nodes: %ld", &nodes), 1);
    ASSERT_EQ(std::sscanf(lines[at + 2].c_str(), "NPS: %ld", &nps), 1);
    ASSERT_GT(nps, 0);
    // the think's own millisecond clock: the whole second less the margin
    // kept in hand and the up to 10 ms the centisecond rule may round away
    // (a lower bound no load can break), and not extended
    const double ms = 1000.0 * static_cast<double>(nodes) / static_cast<double>(nps);
    EXPECT_GE(ms, 10.0 * fixed_move_allotment(100) - 11.0);
    EXPECT_LT(ms, 1900.0);
}

// A game against the engine with a depth limit, so that every think and
// ponder runs to its end and its node counts are the same at every run. The
// engine has white; after its first move the steps follow.
std::vector<std::string> depth_limited_game(bool ponder, const std::vector<InputStep> &steps) {
    ProcessOptions options = options_with_input(
        joined({"xboard", "new", ponder ? "hard" : "easy", "post", "level 40 60 0", "sd 6", "go"}));
    options.close_input = false;
    options.steps = steps;
    options.steps.push_back({1500, "quit\n"});
    return lines_after_start(run_isolated(options));
}

// The indices of the lines that begin with "move ".
std::vector<size_t> move_lines(const std::vector<std::string> &lines) {
    std::vector<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("move ", 0) == 0) at.push_back(i);
    return at;
}

// The thinking lines of the think that ends at line end: back to where the
// depths, read backwards, rise again (the end of a ponder before it, which
// runs to its last depth before the person moves).
std::vector<Thinking> think_before(const std::vector<std::string> &lines, size_t end) {
    std::vector<Thinking> think;
    Thinking t;
    for (size_t i = end; i-- > 0 && read_thinking(lines[i], &t);) {
        if (!think.empty() && t.depth > think.front().depth) break;
        think.insert(think.begin(), t);
    }
    return think;
}

TEST(CliThinking, APonderHitThinksFromTheFilledTableAndAMissPlaysOn) {
    // the engine's first move and the reply it expects, from a game without pondering
    const std::vector<std::string> first = depth_limited_game(false, {{4500, "ping 1\n"}});
    const std::vector<size_t> first_moves = move_lines(first);
    ASSERT_EQ(first_moves.size(), 1u);
    const std::vector<Thinking> first_think = think_before(first, first_moves[0]);
    ASSERT_FALSE(first_think.empty());
    const Thinking &line = first_think.back();
    ASSERT_EQ(line.depth, 6);
    ASSERT_GE(line.pv.size(), 2u);
    const std::string engine_move = first[first_moves[0]].substr(5);
    ASSERT_EQ(engine_move, line.pv[0]);
    const std::string reply = line.pv[1];
    // another reply, for the miss
    start_position();
    ASSERT_TRUE(play_game_move(engine_move.c_str()));
    MoveList legal;
    const int count = legal_moves(legal);
    std::string other;
    for (int i = 0; i < count && other.empty(); ++i)
        if (text_of(legal[i]) != reply) other = text_of(legal[i]);
    ASSERT_FALSE(other.empty());

    // The person plays the expected reply: with pondering the think to the
    // same depth finds the table full; without, it searches anew.
    const std::vector<InputStep> hit_steps = {{4500, "ping 5\n"}, {500, reply + "\n"}};
    const std::vector<std::string> pondered = depth_limited_game(true, hit_steps);
    const std::vector<std::string> plain = depth_limited_game(false, hit_steps);
    const std::vector<size_t> pondered_moves = move_lines(pondered);
    const std::vector<size_t> plain_moves = move_lines(plain);
    ASSERT_EQ(pondered_moves.size(), 2u);
    ASSERT_EQ(plain_moves.size(), 2u);
    EXPECT_EQ(pondered[pondered_moves[0]], "move " + engine_move);
    // the ping during the ponder is answered at once, and no move is sent
    // before the person's
    size_t pong = 0;
    for (size_t i = pondered_moves[0]; i < pondered_moves[1]; ++i)
        if (pondered[i] == "pong 5") pong = i;
    EXPECT_GT(pong, pondered_moves[0]);
    // the ponder's lines are of the position after the expected reply
    start_position();
    ASSERT_TRUE(play_game_move(engine_move.c_str()));
    ASSERT_TRUE(play_game_move(reply.c_str()));
    Thinking t;
    for (size_t i = pondered_moves[0] + 1; i < pondered_moves[1]; ++i)
        if (read_thinking(pondered[i], &t)) {
            EXPECT_TRUE(line_is_legal(t.pv)) << pondered[i];
        }
    const std::vector<Thinking> hit = think_before(pondered, pondered_moves[1]);
    const std::vector<Thinking> fresh = think_before(plain, plain_moves[1]);
    ASSERT_FALSE(hit.empty());
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(hit.front().depth, first_posted_iteration);
    EXPECT_EQ(hit.back().depth, 6);
    EXPECT_EQ(fresh.back().depth, 6);
    // much faster: the same depth for a small part of the nodes
    EXPECT_LT(hit.back().nodes * 4, fresh.back().nodes)
        << "after a ponder hit " << hit.back().nodes << ", without pondering "
        << fresh.back().nodes;

    // A miss: the person plays another move; the engine answers it. "?"
    // while pondering is no move, "force" stops the ponder for good.
    const std::vector<std::string> missed =
        depth_limited_game(true, {{4500, other + "\n"}, {1500, "?\n"}, {500, "force\nping 6\n"}});
    const std::vector<size_t> missed_moves = move_lines(missed);
    ASSERT_EQ(missed_moves.size(), 2u);
    EXPECT_EQ(missed.back(), "pong 6");
    start_position();
    ASSERT_TRUE(play_game_move(engine_move.c_str()));
    ASSERT_TRUE(play_game_move(other.c_str()));
    const std::string answer = missed[missed_moves[1]].substr(5);
    EXPECT_TRUE(line_is_legal({answer})) << answer;
    for (const Thinking &think : think_before(missed, missed_moves[1]))
        EXPECT_TRUE(line_is_legal(think.pv));
}

} // namespace
