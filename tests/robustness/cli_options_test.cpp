// Bad command lines through the real program: each either ends at once with
// its one-line message and exit code 1, leaving any book alone, or is
// reported and ignored.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "robustness_support.h"

namespace {

struct FatalOptionCase {
    std::vector<std::string> arguments;
    std::string error; // the whole of standard error
    bool banner_first; // the failure comes after the banner (at the table's allocation)
};

const std::string old_book = book_bytes({{1, 2, 3}}, 1);

void PrintTo(const FatalOptionCase &c, std::ostream *out) {
    for (const std::string &word : c.arguments)
        *out << word << ' ';
}

class FatalOption : public testing::TestWithParam<FatalOptionCase> {};

TEST_P(FatalOption, EndsWithItsMessageAndLeavesTheBookAlone) {
    const FatalOptionCase &c = GetParam();
    const std::string directory = make_temp_directory();
    ASSERT_TRUE(write_file(directory + "/ketril.obk", old_book));
    ASSERT_TRUE(write_file(directory + "/games.pgn", sample_game(1) + sample_game(2)));
    ProcessOptions options;
    options.arguments = c.arguments;
    options.working_directory = directory;
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err, c.error);
    if (c.banner_first) {
        EXPECT_EQ(result.out.find("\nKetrilNR version 1.4.4 ZQ\n"), 0u) << result.out;
    } else {
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(read_file(directory + "/ketril.obk"), old_book);
    EXPECT_EQ(list_directory(directory), (std::vector<std::string>{"games.pgn", "ketril.obk"}));
    remove_tree(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, FatalOption,
    testing::Values(
        FatalOptionCase{{"-hash"}, "You must specify a hash size: ketril -hash <size>\n", false},
        FatalOptionCase{{"-hash", "-5"}, "Hash table size must be positive!\n", false},
        FatalOptionCase{
            {"-hash", "-99999999999999999999"}, "Hash table size must be positive!\n", false},
        // beyond 32 bits the size saturates and stays too large
        FatalOptionCase{{"-hash", "99999999999"},
                        "Hash size 2147483647 is too large: at most 4294967296 hash entries "
                        "are possible\n",
                        true},
        FatalOptionCase{{"/HASH", "2000000000"},
                        "Hash size 2000000000 is too large: at most 4294967296 hash entries "
                        "are possible\n",
                        true},
        FatalOptionCase{{"-mbook"},
                        "You must specify an input file: ketril -mbook <PGN input> [<max ply>]\n",
                        false},
        FatalOptionCase{
            {"-mbook", "missing.pgn"},
            "No max ply set, max ply defaulted to 20.\nCouldn't open file missing.pgn!\n",
            false},
        FatalOptionCase{{"-mbook", "games.pgn", "-7"}, "Max ply must be positive!\n", false},
        // an option error before -mbook ends the program before any book is built
        FatalOptionCase{{"-hash", "-1", "-mbook", "games.pgn", "20"},
                        "Hash table size must be positive!\n",
                        false}));

// Total memory and swap in bytes, from /proc/meminfo; 0 when unknown.
double memory_and_swap_bytes() {
    std::ifstream in("/proc/meminfo");
    double total = 0;
    for (std::string name; in >> name;) {
        double kilobytes = 0;
        in >> kilobytes;
        if (name == "MemTotal:" || name == "SwapTotal:") total += kilobytes * 1024;
        std::string unit;
        std::getline(in, unit);
    }
    return total;
}

TEST(CliHugeHash, ATableBeyondTheMachinesMemoryEndsTheProgram) {
    // -hash 190000 asks for 2^32 entries of 24 bytes (96 GiB). Only where the
    // kernel refuses such a request outright can the refusal be seen; with
    // unconditional overcommit the program would get the memory promised and
    // the test would only measure the kernel.
    std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
    int mode = 1;
    overcommit >> mode;
    const double request = 4294967296.0 * 24;
    if (mode == 1 || memory_and_swap_bytes() == 0 || memory_and_swap_bytes() > request / 2)
        GTEST_SKIP() << "this machine might grant " << request << " bytes";
    const ProcessResult result = run_ketril("", {"-hash", "190000"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Couldn't allocate memory for hash tables!\n");
}

TEST(CliUnknownOptions, AreReportedAndIgnored) {
    // unknown words, a value that is no number (the default size), an option
    // in capitals: all at once, then the engine answers as usual
    ProcessOptions options;
    options.arguments = {"-foo", "--Bar", "/x", "-hash", "abc", ""};
    options.working_directory = make_temp_directory();
    options.input = "xboard\nping 1\n";
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "\nUnrecognized command line argument: -foo\n\n"
                          "\nUnrecognized command line argument: --bar\n\n"
                          "\nUnrecognized command line argument: /x\n\n"
                          "\nUnrecognized command line argument: \n\n");
    EXPECT_NE(result.out.find("262144 hash entries * 24 bytes/entry = 6144 kb of RAM\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("pong 1\n"), std::string::npos);
    remove_tree(options.working_directory);
}

} // namespace
