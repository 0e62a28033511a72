// A console session through the real program: every command of the table,
// typed moves in both notations, the diagram before each prompt.
#include "cli_support.h"

namespace {

// The whole list runs as one session of the real program, so each step starts from the state the
// earlier ones left. The expected perft text is counted in this process first.
TEST(CliConsole, EveryCommandOfTheTable) {
    clear_position();
    new_game();
    // Zeroed so that no nodes counted earlier can enter the expected text.
    perft_nodes = 0;
    perft(2);
    const std::string perft_two =
        std::string("Raw nodes for depth 2: ") + std::to_string(perft_nodes) + "\n";

    // Order matters. The first force keeps the engine from answering the typed moves, and nps and
    // nodes come before any search. A bare perft is expected to reuse depth 2, even after -1 was
    // refused. By the time e2e4 is typed the pawn has left e2, so it is illegal. An unknown word
    // is echoed in lower case (Xyzzy), while a refused move such as E2E4 keeps its capitals.
    const std::vector<SessionStep> steps = {
        {"force", ""},
        {"help", help_text},
        {"d", ""},
        {"nps", "NPS: N/A\n"},
        {"diagram", ""},
        {"nodes", "Number of nodes: 0 (0.00% qnodes)\n"},
        {"perft 2", perft_two},
        {"perft", perft_two},
        {"perft -1", "Perft depth must not be negative: -1\n"},
        {"perft", perft_two},
        {"protover", feature_line},
        {"protover 2", feature_line},
        {"ping 9", "pong 9\n"},
        {"variant nightrider", "[KetrilNR variant = nightrider]\n"},
        {"variant fairy", "[KetrilNR variant = nightrider]\n"},
        {"variant chess", ""},
        {"random", ""},
        {"hard", ""},
        {"easy", ""},
        {"?", ""},
        {"post", ""},
        {"nopost", ""},
        {"time 100", ""},
        {"otim 100", ""},
        {"level 40 5 0", ""},
        {"e4", "", true},
        {"e7e5", "", true},
        {"Nf3", "", true},
        {"e2e4", "Illegal move: e2e4\n"},
        {"E2E4", "Illegal move: E2E4\n"},
        {"e7e8", "Illegal move: e7e8\n"},
        {"", "Illegal move: \n"},
        {"   ", "Illegal move:    \n"},
        {"help me", "Illegal move: help me\n"},
        {"Xyzzy", "Illegal move: xyzzy\n"},
        {"black", ""}, // the engine takes white: black at the bottom
        {"Nbc6", "", true},
        {"white", ""},
        {"Bb5", "", true},
        {"HELP", help_text},
        {"NEW", ""},
        {"Quit", ""},
    };
    std::vector<std::string> lines;
    for (const SessionStep &step : steps)
        lines.push_back(step.line);
    ProcessOptions options = options_with_input(joined(lines));
    // With the input left open, the session has to end through Quit and not through end of input;
    // otherwise the timeout check below fails.
    options.close_input = false;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "");

    // Position and settings are put in a known state before the comparison, so nothing left by the
    // perft above or by another test carries over.
    clear_position();
    new_game();
    force_mode = false;
    engine_side = black;
    show_diagram = true;
    xboard_mode = false;
    perft_depth = 4;
    check_console_session(result, steps);
}

TEST(CliConsole, TheEngineAnswersATypedMove) {
    ProcessOptions options = options_with_input("level 40 0:01 0\ne4\nnodes\nnps\nquit\n");
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    const std::vector<std::string> parts = split_at_prompts(result.out);
    // Five input lines give five prompts and so six parts: parts[0] precedes the first prompt, and
    // parts[k] is the output of line k. The reply to e4 is therefore parts[2].
    ASSERT_EQ(parts.size(), 6u) << result.out;

    clear_position();
    new_game();
    ASSERT_TRUE(play_moves({"e2e4"}));
    const std::string after_e4 = std::string("\n") + diagram_text(1);
    const std::string &turn = parts[2];
    ASSERT_EQ(turn.rfind(after_e4, 0), 0u) << turn; // the typed move's diagram comes first
    // then the thinking, an empty line, the engine's move, and the diagram
    const size_t diagram_at = turn.rfind("\n\n  +----");
    ASSERT_NE(diagram_at, std::string::npos);
    // The match at diagram_at begins with the newline that ends the move's line, so the search
    // starts one character earlier to find the newline before the move.
    const size_t line_at = turn.rfind('\n', diagram_at - 1);
    ASSERT_NE(line_at, std::string::npos);
    const std::string move = turn.substr(line_at + 1, diagram_at - line_at - 1);
    EXPECT_EQ(turn[line_at - 1], '\n') << "the move follows an empty line";
    // Playing the printed move here proves it legal after e2e4 and brings the reference board up
    // to date for the diagram comparison.
    ASSERT_TRUE(play_moves({move.c_str()})) << move;
    EXPECT_EQ(turn.substr(diagram_at + 1), std::string("\n") + diagram_text(1));

    long long nodes = 0;
    double share = -1;
    // sscanf returns only the number of converted values, so 2 means both numbers were read.
    ASSERT_EQ(sscanf(parts[3].c_str(), "Number of nodes: %lld (%lf%% qnodes)\n", &nodes, &share), 2)
        << parts[3];
    EXPECT_GT(nodes, 0);
    EXPECT_GE(share, 0.0);
    EXPECT_LE(share, 100.0);
    // The speed differs from run to run, so only the label and a line end are checked.
    EXPECT_EQ(parts[4].rfind("NPS: ", 0), 0u);
    EXPECT_NE(parts[4].find('\n'), std::string::npos);
}

TEST(CliConsole, ARideIsTypedWithItsDestination) {
    // The forms the manual gives for a nightrider's ride, each typed from the
    // start position: b1 over c3 to d5 (and on to capture on e7). The squares
    // passed over are not written: what follows the move read is ignored.
    struct Ride {
        const char *typed;
        const char *played; // coordinates, nullptr: "Illegal move"
    };
    const Ride rides[] = {
        {"Nd5", "b1d5"},          {"Nb1d5", "b1d5"},        {"Nb1-d5", "b1d5"},
        {"b1d5", "b1d5"},         {"Nxe7", "b1e7"},         {"b1e7", "b1e7"},
        {"Nb1-c3-d5-e7", "b1c3"}, {"b1-c3-d5-e7", nullptr}, {"b1-d5", nullptr},
    };
    std::string input;
    // Each ride takes three lines: new restores the start position, and force stops the engine
    // from replying.
    for (const Ride &ride : rides)
        input += std::string("new\nforce\n") + ride.typed + "\n";
    const ProcessResult result = run_isolated(options_with_input(input + "quit\n"));
    EXPECT_EQ(result.exit_code, 0);
    const std::vector<std::string> parts = split_at_prompts(result.out);
    // Nine rides of three lines plus quit make 28 prompts, hence 29 parts.
    ASSERT_EQ(parts.size(), 3 * std::size(rides) + 2) << result.out;

    clear_position();
    new_game();
    const std::string start = std::string("\n") + diagram_text(1);
    for (size_t i = 0; i < std::size(rides); ++i) {
        const Ride &ride = rides[i];
        clear_position();
        new_game();
        std::string expected;
        if (ride.played != nullptr) { // the move's diagram, then the prompt's
            ASSERT_TRUE(play_moves({ride.played})) << ride.played;
            expected = std::string("\n") + diagram_text(1) + "\n" + diagram_text(1);
        } else {
            // A refused move leaves the board alone, so a single start diagram follows the
            // message.
            expected = std::string("Illegal move: ") + ride.typed + "\n" + start;
        }
        EXPECT_EQ(parts[3 * i + 3], expected) << ride.typed;
    }
}

} // namespace
