// Command-line options through the real program: the failures with their
// messages and exit codes, and the starts that go on to the command loop.
#include <fstream>

#include "cli_support.h"

namespace {

// One row of the failure table. The message is compared with the whole of standard error, so a
// case that draws two messages must spell out both in order.
struct FailureCase {
    std::vector<std::string> arguments;
    const char *message; // everything on standard error
};

// GoogleTest finds this overload by argument-dependent lookup and shows the argument list when a
// case fails, so it has to stay in the namespace of the type.
void PrintTo(const FailureCase &c, std::ostream *os) {
    for (const std::string &argument : c.arguments)
        *os << argument << ' ';
}

class OptionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OptionFailure, EndsWithItsMessageAndExitCodeOne) {
    const FailureCase &c = GetParam();
    // The waiting "quit" ends a program that wrongly accepts the arguments and starts up, so the
    // case then fails on its output and exit code rather than on a timeout.
    ProcessOptions options = options_with_input("quit\n");
    options.arguments = c.arguments;
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");          // nothing, not even the banner
    EXPECT_LT(result.elapsed_ms, 2000); // and no two-second wait
}

// Arguments are handled from left to right. In "-hash 8 -Hash -2" the good first value does not
// hide the bad second one, and "-hash -5" fails before "-mbook" is reached. An unknown word is
// reported in lower case and passed over, which is why the "Bogus" case expects two messages.
INSTANTIATE_TEST_SUITE_P(
    Cli, OptionFailure,
    ::testing::Values(
        FailureCase{{"-hash"}, "You must specify a hash size: ketril -hash <size>\n"},
        FailureCase{{"/hash"}, "You must specify a hash size: ketril -hash <size>\n"},
        FailureCase{{"-hash", "-5"}, "Hash table size must be positive!\n"},
        FailureCase{{"/HASH", "-1"}, "Hash table size must be positive!\n"},
        FailureCase{{"-hash", "8", "-Hash", "-2"}, "Hash table size must be positive!\n"},
        FailureCase{{"-mbook"},
                    "You must specify an input file: ketril -mbook <PGN input> [<max ply>]\n"},
        FailureCase{{"/MBook"},
                    "You must specify an input file: ketril -mbook <PGN input> [<max ply>]\n"},
        FailureCase{{"-mbook", "games.pgn", "-3"}, "Max ply must be positive!\n"},
        FailureCase{{"Bogus", "-hash"},
                    "\nUnrecognized command line argument: bogus\n\n"
                    "You must specify a hash size: ketril -hash <size>\n"},
        FailureCase{{"-hash", "-5", "-mbook", "games.pgn"}, "Hash table size must be positive!\n"},
        FailureCase{{"-tables"}, "You must specify on or off: ketril -tables <on|off>\n"},
        FailureCase{{"/TABLES"}, "You must specify on or off: ketril -tables <on|off>\n"},
        FailureCase{{"-tables", "0"}, "Tables must be on or off: 0\n"},
        FailureCase{{"-tables", "Maybe"}, "Tables must be on or off: maybe\n"}));

// One start that must reach the prompt. The errors field may hold text, since an unrecognized
// argument is reported without stopping the program.
struct StartCase {
    std::vector<std::string> arguments;
    const char *memory_line;
    const char *errors;    // everything on standard error
    const char *last_line; // the line that ends the program
};

void PrintTo(const StartCase &c, std::ostream *os) {
    for (const std::string &argument : c.arguments)
        *os << argument << ' ';
}

class NormalStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(NormalStart, BannerWaitMemoryReportDiagramPrompt) {
    const StartCase &c = GetParam();
    // The line feed is added here, so a last_line of "quit\r" arrives with a CRLF ending and must
    // still be understood.
    ProcessOptions options = options_with_input(std::string(c.last_line) + "\n");
    options.arguments = c.arguments;
    options.close_input = false; // only the command may end the program
    options.timeout_ms = 15000;
    const ProcessResult result = run_isolated(options);
    // diagram_text draws the position held in this process, so the start position has to be set up
    // before the expected output is built.
    clear_position();
    new_game();
    EXPECT_EQ(result.out,
              banner_text + memory_report(c.memory_line) + "\n" + diagram_text(1) + prompt);
    EXPECT_EQ(result.err, c.errors);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    // the banner's two seconds, by a clock read in whole milliseconds whose
    // difference counts in truncated centiseconds: up to 9 ms short
    EXPECT_GE(result.elapsed_ms, 1990);
    EXPECT_LT(result.elapsed_ms, 10000);
}

// 262144 * 24 bytes is 6291456 bytes, or 6144 kb. start_output() in cli_support.h spells out the
// same line, so the two must change together.
const char *const default_table = "262144 hash entries * 24 bytes/entry = 6144 kb of RAM";

// The sizes fit the largest power of two of 24-byte entries within that many megabytes: for 16,
// 16777216 / 24 is 699050, which gives 524288 entries. "abc" and "0" end up with the default
// table, and of two -hash options the last one counts.
INSTANTIATE_TEST_SUITE_P(
    Cli, NormalStart,
    ::testing::Values(
        StartCase{{}, default_table, "", "quit"},
        StartCase{
            {"-HASH", "16"}, "524288 hash entries * 24 bytes/entry = 12288 kb of RAM", "", "exit"},
        StartCase{
            {"/Hash", "1"}, "32768 hash entries * 24 bytes/entry = 768 kb of RAM", "", "QUIT"},
        StartCase{{"-hash", "abc"}, default_table, "", "Exit"},
        StartCase{{"-hash", "0"}, default_table, "", "quit"},
        StartCase{{"-hash", "4", "-hash", "32"},
                  "1048576 hash entries * 24 bytes/entry = 24576 kb of RAM",
                  "",
                  "quit"},
        StartCase{{"Bogus", "-hash", "8"},
                  default_table,
                  "\nUnrecognized command line argument: bogus\n\n",
                  "quit\r"},
        StartCase{{"-tables", "off"}, default_table, "", "quit"},
        StartCase{{"/Tables", "OFF", "-TABLES", "On"}, default_table, "", "quit"},
        StartCase{{"-x", "MORE"},
                  default_table,
                  "\nUnrecognized command line argument: -x\n\n"
                  "\nUnrecognized command line argument: more\n\n",
                  "quit"}));

TEST(CliMbookOption, HandsOverToTheBookBuilderBeforeTheBanner) {
    struct Case {
        std::vector<std::string> arguments;
        const char *first_message;
    };
    // A max ply of 55 is cut to 40. In the last case "-hash -5" would end in the hash size message
    // if it were read, as it does in the failure table when it stands before "-mbook".
    const Case cases[] = {
        {{"-mbook", "Missing.PGN"}, "No max ply set, max ply defaulted to 20.\n"},
        {{"/MBOOK", "Missing.PGN", "55"}, "Max ply set to 40 (max ply needs to be <= 40).\n"},
        // options after the book group are never looked at
        {{"-mbook", "Missing.PGN", "55", "-hash", "-5"},
         "Max ply set to 40 (max ply needs to be <= 40).\n"},
    };
    for (const Case &c : cases) {
        ProcessOptions options = options_with_input("quit\n");
        options.arguments = c.arguments;
        const ProcessResult result = run_isolated(options);
        // rfind from position 0 matches only at the very start, so the builder may write more
        // after this message. The fresh directory has no Missing.PGN, and the exit code is left
        // unchecked.
        EXPECT_EQ(result.err.rfind(c.first_message, 0), 0u) << result.err;
        EXPECT_EQ(result.err.find("Hash table size"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("KetrilNR version"), std::string::npos) << result.out;
        EXPECT_FALSE(result.timed_out);
        EXPECT_LT(result.elapsed_ms, 2000);
    }
}

} // namespace

namespace {

// Cut to 32 bits, 99999999999 would become 1215752191, a positive number that passes the sign
// check. The banner in the output shows that the refusal comes after the options were accepted,
// unlike the failures above, which print nothing there.
TEST(CliHashOption, ASizeBeyondThirtyTwoBitsIsRefusedByTheTable) {
    ProcessOptions options = options_with_input("quit\n");
    options.arguments = {"-hash", "99999999999"};
    const ProcessResult result = run_isolated(options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, banner_text); // the banner, then no table
    EXPECT_NE(result.err, "");
    EXPECT_EQ(count_occurrences(result.err, "\n"), 1); // one line
}

} // namespace
