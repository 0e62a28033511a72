// "-mbook" through the real program: the report, the progress marks, the
// book file, the PGN forms it understands, and a failed build that leaves an
// old book alone. Each run has a temporary working directory of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book/book.h"
#include "book_test_util.h"
#include "position/position.h"
#include "support/process.h"

namespace {

class CliBookTest : public BookDirTest {
  protected:
    // Runs "ketril -mbook <pgn file> [<max ply>]" in the test's directory
    // with the PGN text written to games.pgn.
    ProcessResult build(const std::string &pgn, std::vector<std::string> extra = {}) {
        write_bytes(directory + "/games.pgn", pgn);
        ProcessOptions options;
        options.arguments = {"-mbook", "games.pgn"};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        options.working_directory = directory;
        options.timeout_ms = 60000;
        ProcessResult result = run_ketril(options);
        EXPECT_FALSE(result.timed_out);
        return result;
    }
};

// The whole standard output of a build.
std::string expected_output(const std::string &file, int max_ply, const std::string &progress,
                            long games, const std::vector<long> &report, long records) {
    const char *const lines[] = {"Positions found: ",
                                 "Number of Hash Collisions: ",
                                 "Positions occuring > 100 times: ",
                                 "50 < Positions occuring <= 100 times: ",
                                 "10 < Positions occuring <= 50 times: ",
                                 "1 < Positions occuring <= 10 times: ",
                                 "Positions occuring 1 time: "};
    std::string out = "\nBook Creation Memory Allocation:\n"
                      "2097152 book hash entries * 12 bytes/entry = 24576 kb of RAM\n"
                      "\nMaking a new book from input file " +
                      file + ".\n(Max book ply of " + std::to_string(max_ply) +
                      ")\n(Each \".\" represents 100 games processed)\n\n" + progress +
                      "\n\nTotal games found: " + std::to_string(games) +
                      "\n\nBook Hash Table Report\n(Counter max is 4294967295)\n\n";
    for (size_t i = 0; i < 7; ++i)
        out += lines[i] + std::to_string(report[i]) + "\n";
    out += "\nBook File Creation:\n" + std::to_string(records) +
           " book entries * 12 bytes/entry ~= " + std::to_string(records * 12 / 1024) +
           " kb book size\n";
    return out;
}

bool bucket_order(const BookEntry &a, const BookEntry &b) {
    return book_bucket(a.key_low) < book_bucket(b.key_low);
}

TEST_F(CliBookTest, OneGameTwiceGivesTwentyRecordsOfCountTwo) {
    ProcessResult run = build(pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "No max ply set, max ply defaulted to 20.\n");
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, "", 2, {20, 0, 0, 0, 0, 20, 0}, 20));

    std::vector<BookEntry> records = read_book_file(directory + "/ketril.obk");
    ASSERT_EQ(records.size(), 20u);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), bucket_order));
    std::vector<std::pair<uint32_t, uint32_t>> stored, expected;
    for (const BookEntry &entry : records) {
        EXPECT_EQ(entry.count, 2);
        EXPECT_EQ(entry.padding, 0);
        stored.push_back({entry.key_low, entry.key_high});
    }
    std::vector<std::string> first_20(sample_game_moves.begin(), sample_game_moves.begin() + 20);
    for (const HashKey &key : play_moves(first_20))
        expected.push_back({key.low, key.high});
    std::sort(stored.begin(), stored.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(file_exists(directory + "/" + book_temp_file_name));
}

TEST_F(CliBookTest, OneGameOnceGivesAnEmptyBook) {
    ProcessResult run = build(pgn_game(sample_movetext()), {"20"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, "", 1, {20, 0, 0, 0, 0, 0, 20}, 0));
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), count_bytes(0));
}

TEST_F(CliBookTest, MaximumPlyZeroCountsNothing) {
    ProcessResult run = build(pgn_game(sample_movetext()) + pgn_game(sample_movetext()), {"0"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_output("games.pgn", 0, "", 2, {0, 0, 0, 0, 0, 0, 0}, 0));
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), count_bytes(0));
}

TEST_F(CliBookTest, AMaximumAboveFortyIsFortyAndCountsWholeGames) {
    ProcessResult run = build(pgn_game(sample_movetext()) + pgn_game(sample_movetext()), {"55"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "Max ply set to 40 (max ply needs to be <= 40).\n");
    // the sample game has 23 plies
    EXPECT_EQ(run.out, expected_output("games.pgn", 40, "", 2, {23, 0, 0, 0, 0, 23, 0}, 23));
}

TEST_F(CliBookTest, AFileWithoutTagsCountsNoGame) {
    ProcessResult run = build(sample_movetext());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, "", 0, {20, 0, 0, 0, 0, 0, 20}, 0));
}

TEST_F(CliBookTest, AnEmptyFileWritesAnEmptyBook) {
    ProcessResult run = build("");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, "", 0, {0, 0, 0, 0, 0, 0, 0}, 0));
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), count_bytes(0));
}

std::string short_games(int count) {
    std::string pgn;
    for (int i = 0; i < count; ++i)
        pgn += "[Round \"" + std::to_string(i) + "\"]\n\n1. d4 d6 *\n\n";
    return pgn;
}

TEST_F(CliBookTest, ADotPerHundredGames) {
    ProcessResult run = build(short_games(199));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, ".", 199, {2, 0, 2, 0, 0, 0, 0}, 2));
}

TEST_F(CliBookTest, TheRunningCountEveryFiveThousandGames) {
    ProcessResult run = build(short_games(5000));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, std::string(50, '.') + " (5000)\n", 5000,
                                       {2, 0, 2, 0, 0, 0, 0}, 2));
    std::vector<BookEntry> records = read_book_file(directory + "/ketril.obk");
    ASSERT_EQ(records.size(), 2u);
    for (const BookEntry &entry : records)
        EXPECT_EQ(entry.count, 5000);
}

TEST_F(CliBookTest, RealCollectionsReadLikeCleanOnes) {
    // The sample game twice, once written plainly and once as annotated
    // collections write it: the two books are the same bytes.
    std::string clean = pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2);
    std::string annotated =
        "{A file comment: 1. e4 e5}\n"
        "[Event \"Annotated\"]\n[Annotator \"a (b) {c}; d\"]\n\n"
        "1.d4 d6 ; 2. e4 is a comment\n2. b3!? e5 $1 3. e3 (3. e4 exd4 (3... Nd7 4. f4)) Nd7?!\n"
        "4.h4 c6 5. c3 Ngf6! {good\n[Event \"no\"]\n} 6. Qc2 exd4 7. Nxd7 $14 Bxd7 8.exd4 h6\n"
        "9. Bd3 9...Be6 10. O-O!! Be7 *\n\n" +
        pgn_game(sample_movetext(), 2);
    ProcessResult plain_run = build(clean);
    std::string plain_book = read_bytes(directory + "/ketril.obk");
    ProcessResult annotated_run = build(annotated);
    EXPECT_EQ(plain_run.exit_code, 0);
    EXPECT_EQ(annotated_run.exit_code, 0);
    EXPECT_EQ(annotated_run.out, plain_run.out); // no "Unexpected input" either
    EXPECT_EQ(plain_book.size(), 20u * 12 + 4);
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), plain_book);
}

TEST_F(CliBookTest, StrayTokensAreReportedOnStandardOutput) {
    std::string pgn = pgn_game("1. d4 d6 foo 2. b3 " + std::string(300, 'z') + " e5 Nf *") +
                      pgn_game("1. d4 d6 2. b3 e5 *");
    ProcessResult run = build(pgn);
    EXPECT_EQ(run.exit_code, 0);
    std::string reports = "Unexpected input: foo\nUnexpected input: " + std::string(255, 'z') +
                          "\nUnexpected input: Nf\n";
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, reports, 2, {4, 0, 0, 0, 0, 4, 0}, 4));
    EXPECT_EQ(run.err, "No max ply set, max ply defaulted to 20.\n");
}

TEST_F(CliBookTest, AFailedBuildLeavesTheOldBook) {
    const std::string old_book = count_bytes(0);
    write_bytes(directory + "/ketril.obk", old_book);
    // the temporary file cannot be created where a directory has its name
    ASSERT_EQ(mkdir((directory + "/" + book_temp_file_name).c_str(), 0755), 0);
    std::string pgn = pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2);
    ProcessResult run = build(pgn);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("Couldn't open file ketril.obk for writing!\n"), std::string::npos);
    EXPECT_EQ(run.out.find("Book File Creation"), std::string::npos);
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), old_book);

    ASSERT_EQ(rmdir((directory + "/" + book_temp_file_name).c_str()), 0);
    run = build(pgn); // now the build replaces the old book
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_bytes(directory + "/ketril.obk").size(), 20u * 12 + 4);
    EXPECT_FALSE(file_exists(directory + "/" + book_temp_file_name));
}

TEST_F(CliBookTest, ABookThatCannotBeReplacedIsReportedAndTheTemporaryFileGoes) {
    // a directory named ketril.obk (not empty) cannot be renamed over
    ASSERT_EQ(mkdir((directory + "/ketril.obk").c_str(), 0755), 0);
    write_bytes(directory + "/ketril.obk/keep", "x");
    ProcessResult run = build(pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "No max ply set, max ply defaulted to 20.\nCouldn't write book file ketril.obk!\n");
    EXPECT_EQ(run.out.find("Book File Creation"), std::string::npos);
    EXPECT_FALSE(file_exists(directory + "/" + book_temp_file_name));
    EXPECT_EQ(read_bytes(directory + "/ketril.obk/keep"), "x");
}

TEST_F(CliBookTest, AMissingInputFileEndsTheProgram) {
    ProcessOptions options;
    options.arguments = {"-mbook", "Missing.PGN", "10"};
    options.working_directory = directory;
    ProcessResult run = run_ketril(options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Couldn't open file Missing.PGN!\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(file_exists(directory + "/ketril.obk"));
}

TEST_F(CliBookTest, TheBuiltBookPlaysTheCollectionsMoves) {
    // Built by the program, probed here: the shared opening of two games is
    // played move by move, the position after it has no book move.
    std::string shared = "1. d4 d6 2. b3 e5 3. e3 Nd7 ";
    ProcessResult run = build(pgn_game(shared + "4. h4 c6 *") + pgn_game(shared + "4. a3 a6 *"));
    EXPECT_EQ(run.exit_code, 0);
    for (size_t plies = 0; plies <= 6; ++plies) {
        std::vector<std::string> line(sample_game_moves.begin(), sample_game_moves.begin() + plies);
        play_moves(line);
        std::string expected = plies < 6 ? sample_game_moves[plies] : "xxxx";
        EXPECT_EQ(text_of(book_probe()), expected) << plies;
    }
}

} // namespace
