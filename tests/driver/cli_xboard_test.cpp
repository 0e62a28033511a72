// xboard sessions through the real program: the handshake, moves in both
// notations, silence for unknown lines, the engine's moves and results.
#include <cstdlib>

#include "cli_support.h"

namespace {

TEST(CliXboard, AScriptedSessionRunsClean) {
    clear_position();
    new_game();
    ASSERT_TRUE(play_moves({"e2e4", "e7e5", "g1f3", "b8c6"}));
    perft_nodes = 0;
    perft(2);
    const std::string perft_two =
        std::string("Raw nodes for depth 2: ") + std::to_string(perft_nodes) + "\n";

    const std::string input = joined({"xboard",
                                      "protover 2",
                                      "ping 1",
                                      "new",
                                      "force",
                                      "e2e4",
                                      "e5",
                                      "Nf3",
                                      "b8c6",
                                      "perft 2",
                                      "accepted usermove",
                                      "computer",
                                      "",
                                      "   ",
                                      "E2E4",
                                      "e7e8",
                                      "help",
                                      "ping 2",
                                      "variant fairy",
                                      "nodes",
                                      "nps",
                                      "otim 3000",
                                      "time 3000",
                                      "result 1/2-1/2 {Draw}",
                                      "quit"});
    const ProcessResult result = run_isolated(options_with_input(input));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.out, start_output() + "\n" + feature_line + "pong 1\n" + perft_two +
                              "Illegal move: E2E4\n" + "Illegal move: e7e8\n" + help_text +
                              "pong 2\n" + "[KetrilNR variant = nightrider]\n" + fairy_board_lines +
                              "Number of nodes: 0 (0.00% qnodes)\n" + "NPS: N/A\n");
    EXPECT_EQ(result.err, "Could not open file gameend.txt!\n");
}

TEST(CliXboard, TheEngineMatesRepeatsTheResultAndSeesARepetition) {
    ProcessOptions options = options_with_input(joined(
        {"xboard", "new", "level 40 0:01 0", "nopost", "force", "f2f3", "e5", "g2g4", "go"}));
    options.steps = {
        {3500, "go\n"}, // the engine now has white, which is mated
        {1500, joined({"new", "level 40 0:01 0", "nopost", "force", "g1f3", "g8f6", "f3g1", "f6g8",
                       "Nf3", "Nf6", "Ng1", "Ng8", "go"})},
        {1500, "ping 5\nquit\n"},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    const std::string start = start_output();
    ASSERT_EQ(result.out.rfind(start, 0), 0u);
    const std::string rest = result.out.substr(start.size());
    const std::string head = "\nmove ";
    ASSERT_EQ(rest.rfind(head, 0), 0u) << rest;
    const std::string move = rest.substr(head.size(), 4);
    EXPECT_EQ(rest, head + move + "\n" + "0-1 {Black Mates}\n" + "0-1 {Black Mates}\n" +
                        "1/2-1/2 {3 fold repetition}\n" + "pong 5\n" +
                        // the engine is still to move: the result again
                        "1/2-1/2 {3 fold repetition}\n");
    // the move really mates
    clear_position();
    new_game();
    ASSERT_TRUE(play_moves({"f2f3", "e7e5", "g2g4", move.c_str()}));
    perft_nodes = 0;
    perft(1);
    EXPECT_EQ(perft_nodes, 0);
}

TEST(CliXboard, TheEnginePlaysFromASetUpPositionAndNotFromAnUnplayableOne) {
    ProcessOptions options =
        options_with_input(joined({"xboard", "new", "level 40 0:01 0", "nopost", "force", "edit",
                                   "#", "Ke1", ".", "go", "ping 1", "e2e4"}));
    options.steps = {
        // black to move as the front end sets it up: a move, then the edit;
        // black mates along the back rank
        {1500, joined({"new", "level 40 0:01 0", "nopost", "force", "a2a3", "edit", "#", "Kh1",
                       "Pg2", "Ph2", "c", "Kg8", "Ra8", "Pf7", "Pg7", "Ph7", ".", "go"})},
        {1500, joined({"force", "undo", "undo", "ping 2", "quit"})},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, start_output() + "\n" +
                              "tellusererror Illegal position: no black king\n" + "pong 1\n" +
                              "Illegal move: e2e4\n" + "move a8a1\n" + "0-1 {Black Mates}\n" +
                              "Error (no move to undo): undo\n" + "pong 2\n");
}

// Repetitions counted by the rules: after e2e4 no black pawn can take en
// passant, so the position after the knights' trips is the one after e2e4,
// for the third time. Rooks that leave their corners and come back have
// lost their castling rights: the third such placement is only the second
// position by the rules, and the engine plays on.
TEST(CliXboard, RepetitionsFollowTheRulesOfChess) {
    ProcessOptions options = options_with_input(
        joined({"xboard", "new", "level 40 0:01 0", "nopost", "force", "e2e4", "g8h6", "g1h3",
                "h6g8", "h3g1", "g8h6", "g1h3", "h6g8", "h3g1", "go"}));
    options.steps = {
        {1500, joined({"new", "level 40 0:01 0", "nopost", "force", "g1h3", "g8h6", "h1g1", "h8g8",
                       "g1h1", "g8h8", "h1g1", "h8g8", "g1h1", "g8h8", "go"})},
        {2500, "quit\n"},
    };
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    const std::string start = start_output();
    ASSERT_EQ(result.out.rfind(start, 0), 0u);
    const std::string rest = result.out.substr(start.size());
    const std::string claim = "\n1/2-1/2 {3 fold repetition}\n";
    ASSERT_EQ(rest.rfind(claim, 0), 0u) << rest;
    const std::string after = rest.substr(claim.size());
    EXPECT_EQ(after.rfind("move ", 0), 0u) << after;
    EXPECT_EQ(after.find("1/2-1/2"), std::string::npos) << after;
}

TEST(CliXboard, InterruptIgnoredFromXboardOnOnly) {
    if (windows_under_test())
        GTEST_SKIP() << "SIGINT is POSIX: under Wine it would reach the launcher, not ketril.exe";
    ProcessOptions xboard = options_with_input("xboard\n");
    xboard.close_input = false;
    xboard.signal_number = SIGINT;
    xboard.signal_after_ms = 4000;
    xboard.steps = {{4500, "ping 3\nquit\n"}};
    const ProcessResult survived = run_isolated(xboard);
    EXPECT_EQ(survived.term_signal, 0);
    EXPECT_EQ(survived.exit_code, 0);
    EXPECT_NE(survived.out.find("\npong 3\n"), std::string::npos);

    ProcessOptions console = options_with_input("");
    console.close_input = false;
    console.signal_number = SIGINT;
    console.signal_after_ms = 4000;
    const ProcessResult interrupted = run_isolated(console);
    EXPECT_EQ(interrupted.term_signal, SIGINT);
    EXPECT_FALSE(interrupted.timed_out);
}

// How long the last think took, in milliseconds, from the answers of "nodes"
// and "nps" (nps = nodes / seconds); -1 when they are not there.
long think_milliseconds(const std::string &out) {
    const size_t nodes_at = out.rfind("Number of nodes: ");
    const size_t nps_at = out.rfind("NPS: ");
    if (nodes_at == std::string::npos || nps_at == std::string::npos) return -1;
    const double nodes = std::atof(out.c_str() + nodes_at + 17);
    const double nps = std::atof(out.c_str() + nps_at + 5);
    return nps > 0 ? static_cast<long>(nodes * 1000.0 / nps) : -1;
}

TEST(CliXboard, ALineArrivingStopsTheSearchAndASearchWithNothingWaitingRunsItsTime) {
    // 40 moves in 5 minutes: some 6.5 s for the move, and no iteration is
    // begun after two thirds of it, so an undisturbed think lasts 4.3 s or
    // more. "go" is sent once the program waits for input (after its
    // banner), so that the think begins as the line arrives.
    for (const bool interrupted : {false, true}) {
        ProcessOptions options = options_with_input("xboard\nlevel 40 5 0\n");
        options.close_input = false;
        options.timeout_ms = 40000;
        options.steps = {{4000, "go\n"}};
        if (interrupted) options.steps.push_back({1000, "ping 5\n"});
        options.steps.push_back({interrupted ? 9000 : 10000, "nodes\nnps\nquit\n"});
        const ProcessResult result = run_isolated(options);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_FALSE(result.timed_out);
        ASSERT_EQ(count_occurrences(result.out, "\nmove "), 1) << result.out;
        const long think = think_milliseconds(result.out);
        if (interrupted) {
            // stopped at the first check after the line came, a second in;
            // the line is read after the move
            EXPECT_GE(think, 900) << result.out;
            EXPECT_LT(think, 1800) << result.out;
            EXPECT_LT(result.out.find("\nmove "), result.out.find("\npong 5\n")) << result.out;
        } else {
            EXPECT_GE(think, 4000) << result.out;
            EXPECT_LT(think, 7000) << result.out;
        }
    }
}

// Set-ups of 32 to 64 men, 16 and 17 of a side, through the real program: the
// crowded ones refused with their reason, the others played, and none holds
// the engine (30 queens in contact held it for hours in its first
// iterations). By setboard, and the 33 and 64 by edit; then at the console,
// where no input stops a think, 30 queens once more under one second a move.
TEST(CliXboard, CrowdedSetUpsArePlayedOrRefusedAndNeverHang) {
    struct Case {
        const char *fen;
        const char *why; // nullptr: played
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", nullptr},
        {"qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", nullptr},
        {"7k/6pp/6p1/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", nullptr},
        {"4k3/8/8/8/8/P7/PPPPPPPP/RNBQKBNR w - - 0 1", "17 white men, 16 at most"},
        {"rnbqkbnr/pppppppp/p7/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", "17 black men, 16 at most"},
        {"rnbqkbnr/pppppppp/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
         "24 black men, 16 at most"},
        {"rnbqkbnr/pppppppp/pppppppp/8/8/PPPPPPPP/PPPPPPPP/RNBQKBNR w - - 0 1",
         "24 white men, 16 at most"},
        {"rnbqkbnr/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/RNBQKBNR w - - 0 1",
         "32 white men, 16 at most"},
    };
    std::vector<std::string> lines = {"xboard", "protover 2"};
    std::string expected;
    int ping = 0;
    for (const Case &c : cases) {
        lines.insert(lines.end(), {"new", "force", std::string("setboard ") + c.fen, "st 1", "go",
                                   "ping " + std::to_string(++ping)});
        if (c.why != nullptr)
            expected += std::string("tellusererror Illegal position: ") + c.why + "\n";
        expected += c.why == nullptr ? "move\n" : "";
        expected += "pong " + std::to_string(ping) + "\n";
    }
    // by edit: two black pawns too many, and a full board
    const std::vector<std::string> too_many = {
        "edit", "#",   "Ke1", "c",   "Ke8", "Pa7", "Pb7", "Pc7", "Pd7", "Pe7", "Pf7", "Pg7",
        "Ph7",  "Pa6", "Pb6", "Pc6", "Pd6", "Pe6", "Pf6", "Pg6", "Ph6", "Pa5", "."};
    lines.insert(lines.end(), {"new", "force"});
    lines.insert(lines.end(), too_many.begin(), too_many.end());
    lines.insert(lines.end(), {"go", "ping 20", "new", "force", "edit"});
    for (char rank = '1'; rank <= '8'; ++rank)
        for (char file = 'a'; file <= 'h'; ++file)
            lines.push_back(std::string{rank <= '4' ? 'P' : 'R', file, rank});
    lines.insert(lines.end(), {".", "go", "ping 21", "quit"});
    expected += "tellusererror Illegal position: 18 black men, 16 at most\npong 20\n"
                "tellusererror Illegal position: 64 white men, 16 at most\npong 21\n";
    ProcessOptions options = options_with_input(joined(lines));
    options.timeout_ms = 60000;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
    // the answers in order, each move reduced to its word
    std::string answers;
    for (size_t at = 0; at < result.out.size();) {
        size_t end = result.out.find('\n', at);
        if (end == std::string::npos) end = result.out.size();
        const std::string line = result.out.substr(at, end - at);
        if (line.rfind("move ", 0) == 0)
            answers += "move\n";
        else if (line.rfind("pong ", 0) == 0 || line.rfind("tellusererror", 0) == 0)
            answers += line + "\n";
        at = end + 1;
    }
    EXPECT_EQ(answers, expected) << result.out;

    // at the console nothing but the clock stops a think
    const ProcessResult console = run_isolated(options_with_input(
        joined({"setboard qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", "st 1", "go",
                "setboard " + std::string(cases[7].fen), "go", "quit"})));
    EXPECT_EQ(console.exit_code, 0);
    EXPECT_FALSE(console.timed_out);
    EXPECT_EQ(count_occurrences(console.out, "Illegal position: 32 white men, 16 at most\n"), 1)
        << console.out;
    EXPECT_EQ(count_occurrences(console.out, "No position to play: 32 white men, 16 at most"), 1)
        << console.out;
}

} // namespace
