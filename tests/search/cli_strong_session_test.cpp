// The strong search through the real program, as a person at XBoard and at
// the console meets it: a game with pondering, a ponder hit and a miss,
// "hint", "?" (move now), take-backs, a set-up position that ends in mate,
// an analysis that follows moves, take-backs and set-ups, and the console.
// Every thinking line must be a line of legal moves of its position.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/platform.h"
#include "position/fen.h"
#include "position/position.h"
#include "support/moves.h"
#include "support/process.h"
#include "support/referee.h"

namespace {

// The game as the test follows it: a position set up (or the start) and the
// moves since, replayed on the library's board whenever a line is checked.
struct Game {
    std::string fen; // empty: the start position
    std::vector<std::string> moves;

    void set_up() const {
        new_game();
        if (!fen.empty()) {
            SetUpPosition position;
            ASSERT_TRUE(read_fen(fen.c_str(), &position)) << fen;
            set_up_fen_position(position);
        }
        for (const std::string &move : moves)
            ASSERT_TRUE(play_game_move(move.c_str())) << move;
    }
    // Whether the words are legal moves in turn from the game's position.
    bool legal(const std::vector<std::string> &line) const {
        set_up();
        for (const std::string &move : line)
            if (!play_game_move(move.c_str())) return false;
        return true;
    }
};

struct Thinking {
    int depth = 0;
    int score = 0;
    std::vector<std::string> pv;
};

// An xboard thinking line "depth score centiseconds nodes pv...".
bool read_thinking(const std::string &line, Thinking *t) {
    std::istringstream in(line);
    long centiseconds = 0, nodes = 0;
    if (!(in >> t->depth >> t->score >> centiseconds >> nodes)) return false;
    t->pv.clear();
    for (std::string move; in >> move;)
        t->pv.push_back(move);
    return true;
}

// A strong KetrilNR in a folder of its own, handshaken.
class StrongEngine {
  public:
    StrongEngine() {
        signal(SIGPIPE, SIG_IGN);
        directory_ = make_temp_directory();
        std::string fault;
        started_ = start_engine(&engine_, {ketril_program(), "-search", "strong"}, directory_,
                                directory_ + "/stderr.txt") &&
                   handshake(&engine_, 15000, &fault);
    }
    ~StrongEngine() {
        stop_engine(&engine_, 5000);
        remove_directory_tree(directory_);
    }
    bool started() const { return started_; }
    const std::string &transcript() const { return engine_.transcript; }
    void send(const std::string &text) { send_text(&engine_, text); }
    // The lines up to and including the first that begins with prefix;
    // empty when it does not come within timeout_ms.
    std::vector<std::string> until(const std::string &prefix, int timeout_ms) {
        std::vector<std::string> lines;
        const long deadline = millisecond_clock() + timeout_ms;
        std::string line;
        while (millisecond_clock() < deadline) {
            if (!read_engine_line(&engine_, &line,
                                  static_cast<int>(deadline - millisecond_clock())))
                continue;
            lines.push_back(line);
            if (line.rfind(prefix, 0) == 0) return lines;
        }
        return {};
    }

  private:
    EngineProcess engine_;
    std::string directory_;
    bool started_ = false;
};

// Checks that every thinking line among lines is legal in the game's
// position and returns the last one.
Thinking check_thinking(const std::vector<std::string> &lines, const Game &game) {
    Thinking last;
    for (const std::string &line : lines) {
        Thinking t;
        if (!read_thinking(line, &t)) continue;
        EXPECT_FALSE(t.pv.empty()) << line;
        EXPECT_TRUE(game.legal(t.pv)) << line;
        last = t;
    }
    return last;
}

// The lines from the last think's start on: lines of pondering on a reply
// that did not come end where the depth falls back, at the new think's start.
std::vector<std::string> since_restart(const std::vector<std::string> &lines) {
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Thinking t;
        if (!read_thinking(lines[i], &t)) continue;
        if (t.depth < depth) start = i;
        depth = t.depth;
    }
    return std::vector<std::string>(lines.begin() + static_cast<long>(start), lines.end());
}

// Stops pondering ("force") and reads everything written before the pong.
void quiet(StrongEngine *engine, int n) {
    engine->send("force\nping " + std::to_string(n) + "\n");
    EXPECT_FALSE(engine->until("pong " + std::to_string(n), 5000).empty());
}

// The move of a "move X" line (the last of lines).
std::string move_of(const std::vector<std::string> &lines) {
    if (lines.empty() || lines.back().rfind("move ", 0) != 0) return "";
    return lines.back().substr(5);
}

TEST(CliStrongSession, AGameWithPonderHintMoveNowTakeBacksAndAMate) {
    StrongEngine engine;
    ASSERT_TRUE(engine.started());
    // the XBoard option that chooses the search, shown as chosen
    EXPECT_NE(engine.transcript().find("option=\"Search -combo"), std::string::npos)
        << engine.transcript();
    Game game;

    // its first move, thought on the clock, with pondering on
    engine.send("new\nhard\npost\nlevel 0 1 0\ntime 6000\notim 6000\ngo\n");
    std::vector<std::string> lines = engine.until("move ", 15000);
    const std::string first = move_of(lines);
    ASSERT_FALSE(first.empty()) << engine.transcript();
    const Thinking first_line = check_thinking(lines, game);
    EXPECT_GE(first_line.depth, 6);
    ASSERT_TRUE(game.legal({first}));
    game.moves.push_back(first);

    // while it ponders: the hint is the reply it expects, and a legal one
    engine.send("hint\n");
    lines = engine.until("Hint: ", 5000);
    ASSERT_FALSE(lines.empty()) << engine.transcript();
    const std::string reply = lines.back().substr(6);
    ASSERT_TRUE(game.legal({reply})) << reply;

    // the person plays it: a ponder hit, answered by a legal move (the
    // ponder's lines are of this position too)
    engine.send("time 5800\notim 5900\n" + reply + "\n");
    game.moves.push_back(reply);
    lines = engine.until("move ", 15000);
    const std::string second = move_of(lines);
    ASSERT_TRUE(game.legal({second})) << second << "\n" << engine.transcript();
    check_thinking(lines, game);
    game.moves.push_back(second);
    engine.send("hint\n");
    lines = engine.until("Hint: ", 5000);
    ASSERT_FALSE(lines.empty()) << engine.transcript();
    const std::string expected = lines.back().substr(6);

    // a long fixed time a move, and "?" after a second: it moves at once
    engine.send("st 60\n");
    game.set_up();
    MoveList legal;
    ASSERT_GT(legal_moves(legal), 1);
    // a move it does not expect: a ponder miss
    std::string third = text_of(legal[0]);
    if (third == expected) third = text_of(legal[1]);
    engine.send(third + "\n");
    game.moves.push_back(third);
    const long sent = millisecond_clock();
    usleep(1000000);
    engine.send("?\n");
    lines = engine.until("move ", 10000);
    const std::string fourth = move_of(lines);
    EXPECT_LT(millisecond_clock() - sent, 8000);
    ASSERT_TRUE(game.legal({fourth})) << fourth << "\n" << engine.transcript();
    EXPECT_GE(check_thinking(since_restart(lines), game).depth, 5);
    game.moves.push_back(fourth);

    // force, remove (the person's move and the engine's), undo: the game
    // three plies shorter; it plays the side to move from there
    quiet(&engine, 1);
    engine.send("remove\nundo\nst 1\ngo\n");
    game.moves.resize(game.moves.size() - 3);
    lines = engine.until("move ", 10000);
    const std::string again = move_of(lines);
    ASSERT_TRUE(game.legal({again})) << again << "\n" << engine.transcript();
    check_thinking(lines, game);

    // a set-up position with a mate in one: it mates and says so
    quiet(&engine, 2);
    engine.send("setboard 3k4/8/3K4/8/5R2/8/8/8 w - - 0 1\ngo\n");
    game.fen = "3k4/8/3K4/8/5R2/8/8/8 w - - 0 1";
    game.moves.clear();
    lines = engine.until("1-0", 10000);
    ASSERT_GE(lines.size(), 2u) << engine.transcript();
    EXPECT_EQ(lines[lines.size() - 2], "move f4f8");
    EXPECT_EQ(lines.back(), "1-0 {White Mates}");
    const Thinking mate = check_thinking(lines, game);
    EXPECT_EQ(mate.score, 999998);
    engine.send("ping 3\n");
    EXPECT_FALSE(engine.until("pong 3", 5000).empty());
    EXPECT_EQ(engine.transcript().find("Illegal move"), std::string::npos);
    EXPECT_EQ(engine.transcript().find("Error"), std::string::npos);
}

TEST(CliStrongSession, AnalysisFollowsMovesTakeBacksAndSetUps) {
    StrongEngine engine;
    ASSERT_TRUE(engine.started());
    Game game;
    engine.send("new\npost\nanalyze\n");
    // each stage: what the person does and a ping, whose answer ends the
    // lines that may still be of the position before; then a second of
    // analysis, its status (".") and a second ping: every line read up to
    // that pong belongs to the stage's position
    struct Stage {
        std::string input;
        std::vector<std::string> moves; // the game's moves after it
        std::string fen;
    };
    const Stage stages[] = {
        {"", {}, ""},
        {"e2e4\n", {"e2e4"}, ""},
        {"e7e5\n", {"e2e4", "e7e5"}, ""},
        {"undo\n", {"e2e4"}, ""},
        {"setboard 4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1\n", {}, "4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1"},
        {"new\n", {}, ""},
    };
    int ping = 0;
    for (const Stage &stage : stages) {
        engine.send(stage.input + "ping " + std::to_string(++ping) + "\n");
        ASSERT_FALSE(engine.until("pong " + std::to_string(ping), 5000).empty()) << stage.input;
        game.moves = stage.moves;
        game.fen = stage.fen;
        usleep(1200000);
        engine.send(".\nping " + std::to_string(++ping) + "\n");
        // the status line, then the pong: both read with every line before
        const std::vector<std::string> lines = engine.until("pong " + std::to_string(ping), 5000);
        ASSERT_FALSE(lines.empty()) << stage.input << engine.transcript();
        int status_depth = 0, total = 0, left = 0;
        long centiseconds = 0, nodes = 0;
        bool status = false;
        for (const std::string &line : lines) {
            EXPECT_EQ(line.rfind("move", 0), std::string::npos) << line;
            if (std::sscanf(line.c_str(), "stat01: %ld %ld %d %d %d", &centiseconds, &nodes,
                            &status_depth, &left, &total) == 5)
                status = true;
        }
        EXPECT_TRUE(status) << stage.input;
        game.set_up();
        MoveList legal;
        EXPECT_EQ(total, legal_moves(legal)) << stage.input;
        EXPECT_GE(status_depth, 4) << stage.input;
        // the lines after the stage's input are of its position: the lines
        // of the position before were read with the previous pong
        const Thinking last = check_thinking(lines, game);
        EXPECT_GE(last.depth, 4) << stage.input;
    }
    engine.send("exit\nping 99\n");
    const std::vector<std::string> tail = engine.until("pong 99", 5000);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(engine.transcript().find("Illegal move"), std::string::npos);
}

TEST(CliStrongSession, AtTheConsoleItAnswersAMoveWithThinking) {
    ProcessOptions options;
    options.arguments = {"-search", "strong"};
    // A depth limit, not a clock: the lines it posts must not depend on how
    // fast a loaded machine (or Wine) runs the think.
    options.input = "st 30\nsd 8\ne2e4\n";
    options.steps = {{3000, "quit\n"}};
    options.working_directory = make_temp_directory();
    const ProcessResult result = run_ketril(options);
    remove_directory_tree(options.working_directory);
    EXPECT_EQ(result.exit_code, 0);
    // the console's thinking lines ("depth score-in-pawns line") and then
    // the reply on a line of its own before the diagram
    Game game;
    game.moves = {"e2e4"};
    std::istringstream in(result.out);
    std::string line, reply;
    int lines = 0;
    for (std::string previous; std::getline(in, line); previous = line) {
        int depth = 0;
        double pawns = 0;
        char rest[512] = "";
        if (std::sscanf(line.c_str(), "%d %lf %511[^\n]", &depth, &pawns, rest) == 3) {
            std::istringstream words(rest);
            std::vector<std::string> pv;
            for (std::string w; words >> w;)
                pv.push_back(w);
            EXPECT_TRUE(game.legal(pv)) << line;
            ++lines;
        }
        if (previous.empty() && line.size() == 4 && lines > 0 && reply.empty()) reply = line;
    }
    EXPECT_GE(lines, 5) << result.out;
    EXPECT_TRUE(game.legal({reply})) << reply << "\n" << result.out;
}

} // namespace
