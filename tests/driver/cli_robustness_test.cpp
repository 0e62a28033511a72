// Hostile input through the real program: over-long lines, binary bytes,
// blanks, CRLF, long random streams, the end of input, a vanished reader
// and a game history that fills up.
#include <random>

#include "cli_support.h"

namespace {

std::string with_nul(const char *before, const char *after) {
    return std::string(before) + std::string(1, '\0') + after;
}

// Lines no front end should send, each with the console's answer.
std::vector<SessionStep> nasty_steps() {
    return {
        {"force", ""},
        {std::string(300, 'x'), std::string("Illegal move: ") + std::string(255, 'x') + "\n"},
        {"\x01\xff\xfe", "Illegal move: \x01\xff\xfe\n"},
        {with_nul("a", "b"), "Illegal move: a\n"},
        {with_nul("", "quit"), "Illegal move: \n"},
        {"", "Illegal move: \n"},
        {"   ", "Illegal move:    \n"},
        {"\t", "Illegal move: \t\n"},
        {"\r", "Illegal move: \n"},
        {"\r\r", "Illegal move: \r\n"},
        {"help\r", help_text},
        {"d\r", ""},
        {"d", ""},
        {"E2E4", "Illegal move: E2E4\n"},
        {"e7e8", "Illegal move: e7e8\n"},
        {"help me", "Illegal move: help me\n"},
        {"PING 4\r", "pong 4\n"},
        {std::string("e4") + std::string(300, 'z'), "", true}, // the rest is dropped
        {std::string(254, ' ') + "quit",
         std::string("Illegal move: ") + std::string(254, ' ') + "q\n"},
        {"Quit\r", ""},
    };
}

TEST(CliRobustness, NastyLinesAtTheConsole) {
    const std::vector<SessionStep> steps = nasty_steps();
    std::string input;
    for (const SessionStep &step : steps)
        input += step.line + "\n";
    ProcessOptions options = options_with_input(input);
    options.close_input = false;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    clear_position();
    new_game();
    force_mode = false;
    engine_side = black;
    show_diagram = true;
    xboard_mode = false;
    check_console_session(result, steps);
}

TEST(CliRobustness, NastyLinesInXboardMode) {
    std::string input = "xboard\n";
    for (const SessionStep &step : nasty_steps())
        input += step.line + "\n";
    ProcessOptions options = options_with_input(input);
    options.close_input = false;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    // only the coordinate-shaped lines and the real commands answer
    EXPECT_EQ(result.out, start_output() + "\n" + help_text + "Illegal move: E2E4\n" +
                              "Illegal move: e7e8\n" + "pong 4\n");
}

// Replays stream in-process line by line, then feeds it to the program
// (which ends at the end of input). The program must end cleanly, and its
// last diagram must show the position the replay reached. A "d" is added
// when the stream leaves the diagram off.
void check_stream(std::string stream) {
    clear_position();
    new_game();
    force_mode = false;
    engine_side = black;
    show_diagram = true;
    xboard_mode = false;
    int lines = 0;
    bool consistent = true;
    auto replay = [&](const std::string &text) {
        FILE *file = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
        while (read_input_line(input_line, file)) {
            handle_input_line();
            ++lines;
            if (!position_is_ok()) consistent = false;
        }
        fclose(file);
    };
    std::string answers = capture_stdout([&] { replay(stream); });
    if (!show_diagram) {
        stream += "d\n";
        answers += capture_stdout([&] { replay("d\n"); });
    }
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(force_mode); // nothing in the stream let the engine move

    ProcessOptions options = options_with_input(stream);
    options.timeout_ms = 120000;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "");
    const std::string tail = std::string("\n") + diagram_text(1 - engine_side) + prompt;
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail);
    EXPECT_EQ(count_occurrences(result.out, "Illegal move: "),
              count_occurrences(answers, "Illegal move: "));
    EXPECT_EQ(count_occurrences(result.out, prompt), lines + 1);
}

// The length of a stream of noise (lines, or bytes): under Wine a fifth (the same beginning,
// every answer checked alike). Each line answered costs the Windows build a
// few milliseconds there, a hundred times what it costs on Linux, and the
// whole stream would take minutes on a small machine.
int noise_length(int on_linux) {
    return windows_under_test() ? on_linux / 5 : on_linux;
}

TEST(CliRobustness, ALongStreamOfChessLikeNoise) {
    // Letters of moves and squares, but none that could spell a command
    // that lets the engine think or ends the program.
    static const char letters[] = "abcdefgh12345678NBRQKnrqk0-x=+# \t\r\x01\x7f\xff\0";
    const std::string alphabet(letters, sizeof letters - 1); // the NUL of the list included
    std::mt19937 random(20080627);
    std::string stream = "force\nd\n";
    for (int line = 0; line < noise_length(40000); ++line) {
        const int kind = static_cast<int>(random() % 20);
        const size_t length = kind == 0  ? 200 + random() % 200
                              : kind < 6 ? random() % 20
                                         : 1 + random() % 7;
        for (size_t i = 0; i < length; ++i)
            stream += alphabet[random() % alphabet.size()];
        stream += '\n';
    }
    check_stream(stream);
}

TEST(CliRobustness, ALongStreamOfRandomBytes) {
    std::mt19937 random(270608);
    std::string stream = "force\nd\n";
    for (int i = 0; i < noise_length(262144); ++i)
        stream += static_cast<char>(random() & 0xff);
    stream += "\n";
    check_stream(stream);
}

TEST(CliRobustness, TheEndOfInputEndsTheProgram) {
    // console: after the last line, with and without its line feed
    ProcessResult result = run_isolated(options_with_input("help\n"));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, start_output() + help_text + prompt);
    result = run_isolated(options_with_input("ping 6"));
    EXPECT_EQ(result.exit_code, 0);
    clear_position();
    new_game();
    EXPECT_EQ(result.out, start_output() + "pong 6\n\n" + diagram_text(1) + prompt);
    // xboard: the same, silently
    result = run_isolated(options_with_input("xboard\nping 1"));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, start_output() + "\npong 1\n");
    EXPECT_FALSE(result.timed_out);
}

TEST(CliRobustness, TheEndOfInputWhileTheEngineIsToMove) {
    const ProcessResult result =
        run_isolated(options_with_input("xboard\nnew\nlevel 40 0:01 0\nnopost\ngo\n"));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    const std::string start = start_output() + "\n";
    ASSERT_EQ(result.out.rfind(start, 0), 0u);
    const std::string move = result.out.substr(start.size());
    ASSERT_EQ(move.rfind("move ", 0), 0u) << move;
    EXPECT_EQ(count_occurrences(move, "\n"), 1);
}

TEST(CliRobustness, AVanishedReaderEndsTheProgramCleanly) {
    for (long close_after : {0L, 1L}) {
        std::string input;
        for (int i = 0; i < 200; ++i)
            input += "help\n";
        ProcessOptions options = options_with_input(input);
        options.close_input = false; // only the failed writes can end it
        options.close_output_after = close_after;
        options.timeout_ms = 15000;
        const ProcessResult result = run_isolated(options);
        EXPECT_EQ(result.term_signal, 0) << close_after;
        EXPECT_EQ(result.exit_code, 0) << close_after;
        EXPECT_FALSE(result.timed_out) << close_after;
    }
}

TEST(CliRobustness, AFullGameHistoryRefusesTheNextMove) {
    // nightriders shuffling out and back until the history is full
    const char *cycle[] = {"g1f3", "Nf6", "Ng1", "f6g8"};
    const char *coordinates[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string input = "force\nd\n";
    const int accepted = max_game_plies - 1;
    for (int k = 0; k <= accepted; ++k)
        input += std::string(cycle[k % 4]) + "\n";
    input += "d\nperft 1\nquit\n";
    ProcessOptions options = options_with_input(input);
    options.close_input = false;
    options.timeout_ms = 120000;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 0);

    clear_position();
    new_game();
    for (int k = 0; k < accepted; ++k)
        ASSERT_TRUE(play_moves({coordinates[k % 4]}));
    perft_nodes = 0;
    perft(1);
    const std::vector<std::string> parts = split_at_prompts(result.out);
    ASSERT_EQ(parts.size(), static_cast<size_t>(accepted + 7));
    EXPECT_EQ(parts[accepted + 3],
              std::string("Illegal move (game too long): ") + cycle[accepted % 4] + "\n");
    EXPECT_EQ(parts[accepted + 4], std::string("\n") + diagram_text(1));
    EXPECT_EQ(parts[accepted + 5], std::string("Raw nodes for depth 1: ") +
                                       std::to_string(perft_nodes) + "\n\n" + diagram_text(1));
}

} // namespace
