// The soak: many fast games of the engine against itself through the referee,
// with the book in play. Every move is checked on the referee's board; no
// engine may say "Illegal move", hang, crash, leave a sanitizer or valgrind
// report or end with a code other than 0 at "quit".
//
// The size comes from the environment, so that one test serves the quick
// run of every build and the long runs of make soak and make valgrind:
//   KETRIL_SOAK_GAMES    games (default 10)
//   KETRIL_SOAK_WORKERS  worker processes, a pair of engines each (default 4)
//   KETRIL_SOAK_CLOCK    centiseconds on both clocks before every move (default 100)
//   KETRIL_SOAK_WRAPPER  words put before the engine's path (valgrind ...)
//   KETRIL_SOAK_TIMEOUT  seconds to wait for one answer of an engine (default 60)
//   KETRIL_SOAK_PLIES    plies after which the referee stops a game (default 300)
//   KETRIL_SOAK_SEED     seed of the referee's openings (default 1)
// It runs once for each search (the design's, the default, and -search
// strong), each with that size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "robustness_support.h"
#include "support/process.h"
#include "support/referee.h"

namespace {

int env_number(const char *name, int fallback) {
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    return std::atoi(text);
}

std::vector<std::string> engine_command(const char *search) {
    std::vector<std::string> words;
    const char *wrapper = std::getenv("KETRIL_SOAK_WRAPPER");
    if (wrapper != nullptr) {
        std::istringstream in(wrapper);
        for (std::string word; in >> word;)
            words.push_back(word);
    }
    if (std::strcmp(search, "design") == 0) {
        if (!words.empty()) words.push_back(ketril_program());
        return words; // empty: the built ketril itself
    }
    words.push_back(ketril_program());
    words.push_back("-search");
    words.push_back(search);
    return words;
}

class Soak : public ::testing::TestWithParam<const char *> {};

TEST_P(Soak, SelfPlayGamesThroughTheRefereeStayLegalAndClean) {
    const std::string directory = make_temp_directory();
    ASSERT_FALSE(directory.empty());
    // the engines play from a book built here, by the build under test
    ProcessOptions build;
    build.arguments = {"-mbook", std::string(KETRIL_SOURCE_DIR) + "/data/selfplay.pgn", "16"};
    build.working_directory = directory;
    build.timeout_ms = 120000;
    const ProcessResult built = run_ketril(build);
    ASSERT_EQ(built.exit_code, 0) << built.err;
    ASSERT_NE(built.out.find("Book File Creation:"), std::string::npos) << built.out;

    SoakOptions options;
    options.games = env_number("KETRIL_SOAK_GAMES", 10);
    options.workers = env_number("KETRIL_SOAK_WORKERS", 4);
    options.seed = static_cast<uint32_t>(env_number("KETRIL_SOAK_SEED", 1));
    options.referee.command = engine_command(GetParam());
    options.referee.working_directory = directory;
    options.referee.clock_centiseconds = env_number("KETRIL_SOAK_CLOCK", 100);
    options.referee.move_timeout_ms = 1000 * env_number("KETRIL_SOAK_TIMEOUT", 60);
    options.referee.max_plies = env_number("KETRIL_SOAK_PLIES", 300);
    const SoakReport report = run_soak(options);

    std::string faults;
    for (const std::string &fault : report.faults)
        faults += fault + "\n";
    EXPECT_TRUE(report.faults.empty()) << faults;
    EXPECT_EQ(report.games, options.games);
    EXPECT_EQ(report.outcomes[outcome_fault], 0);
    // every game ends by a rule of chess or at the referee's move limit
    int decided = 0;
    for (int outcome = 0; outcome < outcome_fault; ++outcome)
        decided += report.outcomes[outcome];
    EXPECT_EQ(decided, options.games);
    EXPECT_GE(report.plies, options.games); // every game had at least one move
    // under valgrind, every engine run ends with a clean report of its own
    if (!options.referee.command.empty() &&
        options.referee.command[0].find("valgrind") != std::string::npos) {
        EXPECT_EQ(report.clean_valgrind_reports, report.engine_starts);
    }

    // the engines' standard error stays for a look when something went wrong
    if (report.faults.empty()) remove_tree(directory);
    std::printf(
        "soak (%s search): %d games, %ld plies, %d engine starts, %d clean valgrind reports;",
        GetParam(), report.games, report.plies, report.engine_starts,
        report.clean_valgrind_reports);
    for (int outcome = 0; outcome < game_outcome_count; ++outcome)
        std::printf(" %s %d%s", outcome_name(static_cast<GameOutcome>(outcome)),
                    report.outcomes[outcome], outcome + 1 < game_outcome_count ? "," : "\n");
}

INSTANTIATE_TEST_SUITE_P(Searches, Soak, ::testing::Values("design", "strong"),
                         [](const ::testing::TestParamInfo<const char *> &search) {
                             return std::string(search.param);
                         });

} // namespace
