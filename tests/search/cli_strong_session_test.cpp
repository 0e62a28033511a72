// The strong search through the real program, as a person at XBoard and at
// the console meets it: a game with pondering, a ponder hit and a miss,
// "hint", "?" (move now), take-backs, a set-up position that ends in mate,
// an analysis that follows moves, take-backs and set-ups, and the console.
// Every thinking line must be a line of legal moves of its position.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/platform.h"
#include "position/fen.h"
#include "position/position.h"
#include "position/san.h"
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

// A strong KetrilNR in a folder of its own, handshaken; with_book builds the
// book of the shipped games there first.
class StrongEngine {
  public:
    explicit StrongEngine(bool with_book = false) {
        signal(SIGPIPE, SIG_IGN);
        directory_ = make_temp_directory();
        if (with_book) {
            ProcessOptions build;
            build.arguments = {"-mbook", std::string(KETRIL_SOURCE_DIR) + "/data/selfplay.pgn"};
            build.working_directory = directory_;
            build.timeout_ms = 120000;
            if (run_ketril(build).exit_code != 0) return;
        }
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
        // the board set up piece by piece: kings off their home squares, so
        // no castling
        {"edit\n#\nKd1\nRa2\nPb2\nc\nKd8\nPb7\n.\n", {}, "3k4/1p6/8/8/8/8/RP6/3K4 w - - 0 1"},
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

// The lines of a "bk" answer ("\t<SAN> <share>%"), checked against the
// game's position: legal moves, the shares about 100 together.
std::vector<std::string> book_moves(const std::vector<std::string> &lines, const Game &game) {
    std::vector<std::string> moves;
    int total = 0;
    for (const std::string &line : lines) {
        if (line.empty() || line[0] != '\t') continue;
        char san[32];
        int share = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "\t%31s %d%%", san, &share), 2) << line;
        game.set_up();
        const Move move = parse_san(san);
        EXPECT_NE(move.from, 0) << line;
        if (move.from != 0) moves.push_back(text_of(move));
        total += share;
    }
    EXPECT_FALSE(moves.empty());
    EXPECT_GE(total, 95);
    EXPECT_LE(total, 105);
    return moves;
}

bool has_line(const std::vector<std::string> &lines, const std::string &wanted) {
    for (const std::string &line : lines)
        if (line == wanted) return true;
    return false;
}

// What a person at XBoard asks besides moves: the book ("bk"), draw offers
// (taken from half a pawn behind by the engine's own last search, also while
// it ponders), positions set up with "edit" (one refused), the game's end at
// and after the engine's move, and a fixed time per move used to its end.
TEST(CliStrongSession, BookDrawOffersEditResultsAndAFixedTime) {
    StrongEngine engine(true);
    ASSERT_TRUE(engine.started());
    Game game;

    // the book of the start position and after 1. e4; the engine's book
    // move is one that "bk" listed, and a draw offer finds no search to go by
    engine.send("new\nforce\npost\nbk\nping 1\n");
    std::vector<std::string> lines = engine.until("pong 1", 5000);
    ASSERT_FALSE(lines.empty()) << engine.transcript();
    book_moves(lines, game);
    engine.send("e2e4\nbk\nping 2\n");
    game.moves = {"e2e4"};
    lines = engine.until("pong 2", 5000);
    ASSERT_FALSE(lines.empty()) << engine.transcript();
    const std::vector<std::string> listed = book_moves(lines, game);
    engine.send("go\n");
    lines = engine.until("move ", 5000);
    ASSERT_FALSE(lines.empty()) << engine.transcript();
    EXPECT_TRUE(has_line(lines, "0 0 0 0 (Book move)")) << engine.transcript();
    EXPECT_NE(std::find(listed.begin(), listed.end(), move_of(lines)), listed.end())
        << move_of(lines);
    engine.send("draw\nping 3\n");
    lines = engine.until("pong 3", 5000);
    EXPECT_FALSE(has_line(lines, "offer draw")) << engine.transcript();

    // draw offers after a search to 6 plies, pondering: "offer draw" comes
    // exactly when the score of the engine's last think is -50 or less
    struct Offer {
        const char *fen;
        bool taken;
    };
    const Offer offers[] = {
        {"4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1", true},    // a queen and a rook down
        {"4k3/8/8/8/8/8/8/RQ2K3 w - - 0 1", false},   // a queen and a rook up
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", false}, // level
    };
    int ping = 3;
    for (const Offer &offer : offers) {
        quiet(&engine, ++ping);
        engine.send(std::string("hard\nsetboard ") + offer.fen + "\nsd 6\ngo\n");
        game.fen = offer.fen;
        game.moves.clear();
        lines = engine.until("move ", 10000);
        ASSERT_FALSE(lines.empty()) << offer.fen << "\n" << engine.transcript();
        const Thinking last = check_thinking(lines, game);
        EXPECT_EQ(last.depth, 6) << offer.fen;
        EXPECT_EQ(last.score <= -50, offer.taken) << offer.fen << " " << last.score;
        EXPECT_TRUE(game.legal({move_of(lines)})) << offer.fen;
        engine.send("draw\nping " + std::to_string(++ping) + "\n");
        lines = engine.until("pong " + std::to_string(ping), 5000);
        ASSERT_FALSE(lines.empty()) << offer.fen;
        EXPECT_EQ(has_line(lines, "offer draw"), offer.taken) << offer.fen;
    }

    // "edit" in force mode, black to move: a board with two black kings is
    // refused and nothing is played on it; the next edit plays
    quiet(&engine, ++ping);
    engine.send("new\nforce\nsd 30\ne2e4\nedit\nc\nKd8\n.\ngo\nping " + std::to_string(++ping) +
                "\n");
    lines = engine.until("pong " + std::to_string(ping), 5000);
    ASSERT_FALSE(lines.empty()) << engine.transcript();
    EXPECT_TRUE(has_line(lines, "tellusererror Illegal position: two black kings"))
        << engine.transcript();
    EXPECT_EQ(move_of(lines), "");
    engine.send("force\nedit\n#\nKd1\nRa2\nPb2\nc\nKd8\nPb7\n.\nst 1\ngo\n");
    game.fen = "3k4/1p6/8/8/8/8/RP6/3K4 b - - 0 1";
    game.moves.clear();
    lines = engine.until("move ", 10000);
    ASSERT_TRUE(game.legal({move_of(lines)})) << engine.transcript();
    EXPECT_GE(check_thinking(lines, game).depth, 6);

    // the game's end at the engine's turn: a stalemate before it moves, a
    // mate and the last material taken by its move
    struct End {
        const char *fen;
        const char *move; // "" for none
        const char *result;
    };
    const End ends[] = {
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", "1/2-1/2 {Stalemate}"},
        {"3k4/8/3K4/8/5R2/8/8/8 w - - 0 1", "move f4f8", "1-0 {White Mates}"},
        {"k7/8/8/8/8/8/3p4/4K3 w - - 0 1", "move e1d2", "1/2-1/2 {Insufficient material}"},
    };
    for (const End &end : ends) {
        quiet(&engine, ++ping);
        engine.send(std::string("setboard ") + end.fen + "\ngo\n");
        lines = engine.until(end.result, 10000);
        ASSERT_FALSE(lines.empty()) << end.fen << "\n" << engine.transcript();
        EXPECT_EQ(lines.size() >= 2 ? lines[lines.size() - 2].rfind("move ", 0) == 0 : false,
                  end.move[0] != '\0')
            << end.fen;
        if (end.move[0] != '\0') {
            EXPECT_EQ(lines[lines.size() - 2], end.move) << end.fen;
        }
    }

    // a fixed time per move: two seconds, all of them (but the margin)
    // thought, never the doubled allotment
    quiet(&engine, ++ping);
    engine.send("setboard r1bqkb1r/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/R1BQKB1R w KQkq - 0 4\nst 2\n");
    const long sent = millisecond_clock();
    engine.send("go\n");
    lines = engine.until("move ", 10000);
    const long taken = millisecond_clock() - sent;
    game.fen = "r1bqkb1r/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/R1BQKB1R w KQkq - 0 4";
    game.moves.clear();
    ASSERT_TRUE(game.legal({move_of(lines)})) << engine.transcript();
    check_thinking(lines, game);
    EXPECT_GE(taken, 1700);
    EXPECT_LT(taken, 6000);
    EXPECT_EQ(engine.transcript().find("Illegal move"), std::string::npos);
    EXPECT_EQ(engine.transcript().find("Error"), std::string::npos);
}

// The console's thinking lines ("depth score-in-pawns line") in text, each
// checked against the game, and then the reply on a line of its own before
// the diagram; returns the reply and counts the lines.
std::string console_reply(const std::string &text, const Game &game, int *lines) {
    std::istringstream in(text);
    std::string line, reply;
    *lines = 0;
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
            ++*lines;
        }
        if (previous.empty() && line.size() == 4 && *lines > 0 && reply.empty()) reply = line;
    }
    return reply;
}

// At the console: a reply to the person's move, then a set-up position the
// engine has lost, where it takes the draw offered after its move.
TEST(CliStrongSession, AtTheConsoleItAnswersAMoveWithThinking) {
    ProcessOptions options;
    options.arguments = {"-search", "strong"};
    // A depth limit, not a clock: the lines it posts must not depend on how
    // fast a loaded machine (or Wine) runs the think.
    options.input = "st 30\nsd 8\ne2e4\n";
    // the engine has black: it moves at once in the position set up
    options.steps = {{3000, "setboard 4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1\n"}, {3000, "draw\nquit\n"}};
    options.working_directory = make_temp_directory();
    const ProcessResult result = run_ketril(options);
    remove_directory_tree(options.working_directory);
    EXPECT_EQ(result.exit_code, 0);
    // what each line read produced, after its prompt: st, sd, e2e4,
    // setboard, draw, quit
    std::vector<std::string> parts;
    const std::string prompt = "Ketril> ";
    for (size_t at = result.out.find(prompt); at != std::string::npos;) {
        const size_t next = result.out.find(prompt, at + prompt.size());
        parts.push_back(result.out.substr(at + prompt.size(), next == std::string::npos
                                                                  ? std::string::npos
                                                                  : next - at - prompt.size()));
        at = next;
    }
    ASSERT_EQ(parts.size(), 6u) << result.out;
    Game game;
    game.moves = {"e2e4"};
    int lines = 0;
    std::string reply = console_reply(parts[2], game, &lines);
    EXPECT_GE(lines, 5) << parts[2];
    EXPECT_TRUE(game.legal({reply})) << reply << "\n" << parts[2];
    game.fen = "4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1";
    game.moves.clear();
    reply = console_reply(parts[3], game, &lines);
    EXPECT_GE(lines, 5) << parts[3];
    EXPECT_TRUE(game.legal({reply})) << reply << "\n" << parts[3];
    EXPECT_EQ(parts[4].rfind("offer draw\n", 0), 0u) << parts[4];
}

} // namespace
