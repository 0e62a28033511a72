// Helpers of the tests that run the built ketril: the fixed start-up text,
// splitting a console transcript at its prompts.
#pragma once

#include <string>
#include <vector>

#include "driver_fixture.h"
#include "support/process.h"

// The answers of "help" and "protover".
inline const char help_text[] = "\n-------------------------------------------------\n\n"
                                "diagram/d: toggle diagram display\n"
                                "exit/quit: terminate Ketril\n"
                                "go:        make Ketril play the side to move\n"
                                "new:       start a new game\n"
                                "level <x>: the xboard style command to set time\n"
                                "  <x> should be in the form: <a> <b> <c> where:\n"
                                "  a -> moves to TC (0 if using an ICS style TC)\n"
                                "  b -> minutes per game\n"
                                "  c -> increment in seconds\n"
                                "nodes:     outputs the number of nodes searched\n"
                                "nps:       outputs Ketril's NPS in search\n"
                                "perft <x>: compute raw nodes to depth x\n"
                                "post:      toggles thinking output\n"
                                "xboard:    put Ketril into xboard mode\n"
                                "\n-------------------------------------------------\n\n";

// The options come before the line with done=1, which ends the handshake.
inline const char feature_line[] =
    "feature option=\"Book -check 1\"\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"Tables -check 1\"\n"
    "feature option=\"Search -combo *design /// strong\"\n"
    "feature colors=1 myname=\"KetrilNR 1.4.4 ZQ by Tolvenar\" time=1 "
    "variants=\"fairy,nightrider\" name=1 reuse=1 ping=1 draw=1 analyze=1 setboard=1 sigint=0 "
    "sigterm=0 ics=1 memory=1 done=1\n";

// What XBoard needs to hear after "variant fairy" in xboard mode: the
// orthodox board and array, and the knight moving as a nightrider.
inline const char fairy_board_lines[] =
    "setup (PNBRQ................Kpnbrq................k) 8x8+0_fairy "
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
    "piece N& N0\n";

inline const std::string banner_text =
    "\nKetrilNR version 1.4.4 ZQ\nby Tolvenar\n\nNightrider variant support by\n"
    "Aldous Brennick [27-06-08]\n";
inline const std::string prompt = "Ketril> ";

inline std::string memory_report(const char *line) {
    return std::string("\nMemory Allocation:\n") + line + "\n";
}

// Everything the program writes before it reads its first line, with the
// default table.
inline std::string start_output() {
    clear_position();
    new_game();
    return banner_text + memory_report("262144 hash entries * 24 bytes/entry = 6144 kb of RAM") +
           "\n" + diagram_text(1) + prompt;
}

// The transcript cut at the prompts: part 0 comes before the first prompt,
// part k + 1 is what the k-th line read produced.
inline std::vector<std::string> split_at_prompts(const std::string &out) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at = out.find(prompt); at != std::string::npos; at = out.find(prompt, from)) {
        parts.push_back(out.substr(from, at - from));
        from = at + prompt.size();
    }
    parts.push_back(out.substr(from));
    return parts;
}

// Options that feed this input.
inline ProcessOptions options_with_input(const std::string &input) {
    ProcessOptions options;
    options.input = input;
    return options;
}

// Runs ketril in a fresh empty directory (no book, no gameend.txt), which
// is removed afterwards.
inline ProcessResult run_isolated(ProcessOptions options) {
    options.working_directory = make_temp_directory();
    ProcessResult result = run_ketril(options);
    EXPECT_TRUE(remove_directory_tree(options.working_directory));
    return result;
}

// Joins lines, each ended by a line feed.
inline std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// A line of the session and what the program answers before its next
// diagram; played_move marks a move, whose answer is the diagram after it.
struct SessionStep {
    std::string line;
    std::string answer;
    bool played_move = false;
};

// Checks a console transcript against the steps: the answers are run
// in-process as well (to check them and to follow the position and the
// flags), and the diagram before each prompt comes from that mirror.
inline void check_console_session(const ProcessResult &result,
                                  const std::vector<SessionStep> &steps) {
    const std::vector<std::string> parts = split_at_prompts(result.out);
    ASSERT_EQ(parts.size(), steps.size() + 1) << result.out;
    EXPECT_EQ(parts[0] + prompt, start_output());
    for (size_t k = 0; k + 1 < steps.size(); ++k) {
        const SessionStep &step = steps[k];
        // the line as the program reads it: cut at 255, carriage return gone
        FILE *stream = stream_of(step.line + "\n");
        char as_read[input_line_size];
        read_input_line(as_read, stream);
        fclose(stream);
        const std::string answer = run_line(as_read);
        if (step.played_move)
            EXPECT_EQ(answer, std::string("\n") + diagram_text(1 - engine_side)) << step.line;
        else
            EXPECT_EQ(answer, step.answer) << step.line;
        std::string expected = answer;
        if (show_diagram && std::strcmp(input_line, "help") != 0)
            expected += std::string("\n") + diagram_text(1 - engine_side);
        EXPECT_EQ(parts[k + 1], expected) << "after line " << k << ": " << step.line;
    }
    EXPECT_EQ(parts.back(), ""); // the last line ends the program silently
}
