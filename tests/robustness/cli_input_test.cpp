// Bad input on the command channel through the real program: over-long and
// binary lines, numbers out of range, the end of input at the prompt and in
// the middle of a search, a front end that closes its end of the output, an
// interrupt signal, and a "gameend.txt" that is missing or holds nonsense.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robustness_support.h"

namespace {

const std::string nul_line = std::string("ab") + '\0' + "cd";
const std::string binary_line = "\x01\x02\xff\xfe";

// The lines no front end should send; each is answered or ignored, and the
// game goes on afterwards.
std::string garbage_lines() {
    return std::string(300, 'x') + "\n" + binary_line + "\n" + nul_line + "\n" + "perft -1\n" +
           "level 1 2:xx 3\n" + "time 99999999999999999999\n" + "otim -99999999999999999999\n" +
           "level 99999999999 99999999999 99999999999\n";
}

// Whether the pieces appear in text in this order.
bool appear_in_order(const std::string &text, const std::vector<std::string> &pieces) {
    size_t at = 0;
    for (const std::string &piece : pieces) {
        at = text.find(piece, at);
        if (at == std::string::npos) return false;
        at += piece.size();
    }
    return true;
}

bool contains(const std::vector<std::string> &texts, const std::string &text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(CliBadInput, TheConsoleAnswersNonsenseAndPlaysOn) {
    ProcessOptions options;
    options.working_directory = make_temp_directory();
    // "force": the engine, black at the start, does not answer e2e4
    options.input = "force\n" + garbage_lines() + "e2e4\nperft 1\n"; // then the end of input
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, "");
    const long replies = perft_after({"e2e4"}, 1);
    EXPECT_TRUE(
        appear_in_order(result.out, {"Illegal move: " + std::string(255, 'x') + "\n",
                                     "Illegal move: " + binary_line + "\n", "Illegal move: ab\n",
                                     "Perft depth must not be negative: -1\n",
                                     "Raw nodes for depth 1: " + std::to_string(replies) + "\n"}))
        << result.out;
    EXPECT_EQ(result.out.find(std::string(256, 'x')), std::string::npos);
    // the over-long line's rest was dropped, not read as a line of its own
    EXPECT_EQ(count_occurrences(result.out, "Illegal move: "), 3);
    // the input ended at the prompt
    EXPECT_EQ(result.out.substr(result.out.size() - 8), "Ketril> ");
    remove_tree(options.working_directory);
}

TEST(CliBadInput, XboardIgnoresNonsenseAndTheEndOfInputStopsTheSearch) {
    // "result" without a gameend.txt; then the engine thinks with 6.5 s for
    // its move (40 moves in 5 minutes) and the input ends, in the middle of a
    // last line, a second into its search
    ProcessOptions options;
    options.working_directory = make_temp_directory();
    options.input =
        "xboard\n" + garbage_lines() + "result 1-0 {x}\nlevel 40 5 0\nforce\ne2e4\nping 3\ngo\n";
    options.steps = {{3000, " "}};
    options.timeout_ms = 30000;
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_GT(result.elapsed_ms, 2900);
    EXPECT_LT(result.elapsed_ms, 7500); // the search alone would last until 8.5 s
    EXPECT_EQ(result.err, "Could not open file gameend.txt!\n"
                          "Couldn't open book file ketril.obk!\nProceeding without book.\n");
    EXPECT_EQ(result.out.find("Illegal move"), std::string::npos) << result.out;
    EXPECT_TRUE(
        appear_in_order(result.out, {"Perft depth must not be negative: -1\n", "pong 3\n"}));
    const std::vector<std::string> moves = engine_moves(result.out);
    ASSERT_EQ(moves.size(), 1u) << result.out;
    EXPECT_TRUE(contains(legal_move_texts({"e2e4"}), moves[0])) << moves[0];
    remove_tree(options.working_directory);
}

const std::string start_text =
    "\nKetrilNR version 1.4.4 ZQ\nby Tolvenar\n\nNightrider variant support by\n"
    "Aldous Brennick [27-06-08]\n"
    "\nMemory Allocation:\n262144 hash entries * 24 bytes/entry = 6144 kb of RAM\n";

TEST(CliBadInput, AFrontEndThatClosesTheOutputAtOnceEndsTheProgram) {
    // the input stays open: the program must notice the closed output itself
    ProcessOptions options;
    options.working_directory = make_temp_directory();
    options.close_output_after = 0;
    options.close_input = false;
    options.input = "xboard\nnew\n";
    options.steps = {{2500, "ping 1\n"}, {500, "go\n"}};
    options.timeout_ms = 20000;
    const ProcessResult result = run_ketril(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    remove_tree(options.working_directory);
}

TEST(CliBadInput, AFrontEndThatClosesTheOutputWhileTheEngineThinksEndsTheProgram) {
    // the output goes away one byte into the first thinking line; the engine
    // finishes its move, finds nobody listening and ends. Where the thinking
    // begins is learnt from a first run that stops before it.
    ProcessOptions options;
    options.working_directory = make_temp_directory();
    options.input = "xboard\nnew\n";
    const ProcessResult before = run_ketril(options);
    ASSERT_EQ(before.exit_code, 0);
    options.input += "post\nlevel 0 1 0\ntime 3000\notim 3000\ngo\n";
    options.close_output_after = static_cast<long>(before.out.size()) + 1;
    options.close_input = false;
    options.timeout_ms = 30000;
    const ProcessResult result = run_ketril(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 0);
    // the engine wrote at least the start of its thinking before it noticed
    EXPECT_EQ(result.out.substr(0, before.out.size()), before.out);
    EXPECT_GT(result.out.size(), before.out.size());
    remove_tree(options.working_directory);
}

TEST(CliBadInput, XboardIgnoresInterruptsAndSendsGameendLinesCut) {
    // gameend.txt: an over-long line, a binary line, an empty line and one
    // that starts with a blank (neither is sent), a last line with its line feed
    ProcessOptions options;
    options.working_directory = make_temp_directory();
    ASSERT_TRUE(write_file(options.working_directory + "/gameend.txt",
                           std::string(400, 'g') + "\n" + binary_line + "\n\n skipped\nthanks\n"));
    options.input = "xboard\n";
    // (a POSIX signal: under Wine it would reach the launcher, not ketril.exe,
    // so the Windows build gets the game-end lines alone)
    if (!windows_under_test()) {
        options.signal_number = SIGINT;
        options.signal_after_ms = 2500;
    }
    options.steps = {{3500, "result 1/2-1/2 {x}\nping 9\n"}};
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.err, "");
    // after the console's first prompt, "xboard" answers "\n"
    const std::string tail = "Ketril> \ntellics " + std::string(255, 'g') + "\ntellics " +
                             binary_line + "\ntellics thanks\npong 9\n";
    EXPECT_EQ(result.out.substr(0, start_text.size()), start_text);
    ASSERT_GE(result.out.size(), tail.size());
    EXPECT_EQ(result.out.substr(result.out.size() - tail.size()), tail) << result.out;
    remove_tree(options.working_directory);
}

} // namespace
