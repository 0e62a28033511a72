// "-mbook" through the real program: the report, the progress marks, the
// book file, the PGN forms it understands, and a failed build that leaves an
// old book alone. Each run has a temporary working directory of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/builder.h"
#include "book/pgn.h"
#include "book/probe.h"
#include "book_test_util.h"
#include "platform/platform.h"
#include "position/keys.h"
#include "position/position.h"
#include "support/process.h"

namespace {

// Runs the engine's "-mbook" mode as a separate process and checks it from the outside: exit code,
// both output streams, the files left behind and the bytes of ketril.obk. Most tests hand PGN text
// to build(), which writes games.pgn and starts the program; run_script() serves those that need a
// shell around it. expected_output() spells out the whole report, so one changed character fails a
// test. Where the content of a book matters, it is read back and compared with keys, counts or a
// probe computed in the test process.
class CliBookTest : public BookDirTest {
  protected:
    // Runs "ketril -mbook <pgn file> [<max ply>]" in the test's directory
    // with the PGN text written to games.pgn.
    ProcessResult build(const std::string &pgn, std::vector<std::string> extra = {}) {
        write_bytes(directory + "/games.pgn", pgn);
        ProcessOptions options;
        options.arguments = {"-mbook", "games.pgn"};
        // With no extra argument the program picks the depth itself and says so on standard error.
        // Tests that pass a valid depth such as "20" therefore expect an empty error stream.
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        options.working_directory = directory;
        options.timeout_ms = 60000;
        ProcessResult result = run_ketril(options);
        // EXPECT rather than ASSERT, because ASSERT_* returns without a value and cannot stand in
        // a function that returns a ProcessResult.
        EXPECT_FALSE(result.timed_out);
        return result;
    }

    // Runs a shell script in the test's directory, with the path of the
    // program under test as $0.
    ProcessResult run_script(const std::string &script) {
        ProcessOptions options;
        // For "sh -c script name" the shell takes the first operand after the script as $0.
        // Scripts can thus call "$0" in quotes and need no path pasted into their text.
        options.arguments = {"-c", script, ketril_program()};
        options.working_directory = directory;
        options.timeout_ms = 120000;
        ProcessResult result = run_process("/bin/sh", options);
        EXPECT_FALSE(result.timed_out);
        return result;
    }

    // Tests compare the result with lists in sorted order and index into it, so they rely on
    // list_directory returning the names sorted.
    std::vector<std::string> files() const { return list_directory(directory); }
};

using Names = std::vector<std::string>;

// The whole standard output of a build.
std::string expected_output(const std::string &file, int max_ply, const std::string &progress,
                            long games, const std::vector<long> &report, long records) {
    // The labels stand in the order of the seven values in report: positions, collisions, then
    // five groups by count. {20, 0, 0, 0, 0, 20, 0} means 20 positions, no collision, and all 20
    // positions in the group of counts 2 to 10. In the expectations here the five groups add up to
    // the first value.
    const char *const lines[] = {"Positions found: ",
                                 "Number of Hash Collisions: ",
                                 "Positions occuring > 100 times: ",
                                 "50 < Positions occuring <= 100 times: ",
                                 "10 < Positions occuring <= 50 times: ",
                                 "1 < Positions occuring <= 10 times: ",
                                 "Positions occuring 1 time: "};
    // The fixed figures agree with each other: 2097152 * 12 = 25165824 bytes, and divided by 1024
    // that is 24576 kb. A change of the table or record size has to be carried over here.
    std::string out = "\nBook Creation Memory Allocation:\n"
                      "2097152 book hash entries * 12 bytes/entry = 24576 kb of RAM\n"
                      "\nMaking a new book from input file " +
                      file + ".\n(Max book ply of " + std::to_string(max_ply) +
                      ")\n(Each \".\" represents 100 games processed)\n\n" + progress +
                      "\n\nTotal games found: " + std::to_string(games) +
                      "\n\nBook Hash Table Report\n(Counter max is 4294967295)\n\n";
    // Reads report[0] to report[6] unchecked, so callers must pass seven values.
    for (size_t i = 0; i < 7; ++i)
        out += lines[i] + std::to_string(report[i]) + "\n";
    // The size is an integer division that rounds down: 20 records are 240 bytes and print as 0
    // kb.
    out += "\nBook File Creation:\n" + std::to_string(records) +
           " book entries * 12 bytes/entry ~= " + std::to_string(records * 12 / 1024) +
           " kb book size\n";
    return out;
}

// Compares buckets and not whole keys. Two records of one bucket count as equal, so is_sorted
// accepts them in either order, which is all the file format asks for.
bool bucket_order(const BookEntry &a, const BookEntry &b) {
    return book_bucket(a.key_low) < book_bucket(b.key_low);
}

// Both games pass through the same positions, so each of the first 20 plies is counted twice and
// lands in the group of 2 to 10. The sample game has three more plies, which the default depth of
// 20 must cut off.
TEST_F(CliBookTest, OneGameTwiceGivesTwentyRecordsOfCountTwo) {
    ProcessResult run = build(pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "No max ply set, max ply defaulted to 20.\n");
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, "", 2, {20, 0, 0, 0, 0, 20, 0}, 20));

    std::vector<BookEntry> records = read_book_file(directory + "/ketril.obk");
    ASSERT_EQ(records.size(), 20u);
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), bucket_order));
    // The file is in bucket order and the replay in playing order, so both lists are sorted before
    // they are compared. The match also shows that the program and this process compute the same
    // keys.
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
    EXPECT_EQ(files(), (Names{"games.pgn", "ketril.obk"})); // no temporary file is left
}

// The book of the shipped games as the library counts them in this process:
// the records of the builder's table with a count above 1, in slot order,
// and their number.
std::string book_counted_in_process(const std::string &pgn_path, int max_ply) {
    FILE *pgn = std::fopen(pgn_path.c_str(), "rb");
    // An unreadable file gives an empty string, shorter than even an empty book's four bytes; the
    // caller's size check turns that into a failure.
    if (pgn == nullptr) return std::string();
    // The keys and the table must be ready before the replay, which counts the positions it
    // reaches into book_table by their hash keys.
    init_hash_keys();
    allocate_book_table();
    new_game();
    replay_pgn_games(pgn, max_ply);
    std::fclose(pgn);
    std::string bytes;
    uint32_t records = 0;
    unsigned char record[book_record_bytes];
    for (uint32_t slot = 0; slot < book_table_size; ++slot) {
        // Positions seen once stay out of the book, the same rule that makes a single game give an
        // empty one.
        if (book_table[slot].count <= 1) continue;
        encode_book_entry(book_table[slot], record);
        bytes.append(reinterpret_cast<const char *>(record), book_record_bytes);
        ++records;
    }
    release_book_table();
    return bytes + count_bytes(records);
}

TEST_F(CliBookTest, TheShippedGamesGiveTheBookTheLibraryCountsByteForByte) {
    // the program under test (a build for another system too) writes the
    // very bytes that this build's library counts from the same games
    const std::string games = KETRIL_SOURCE_DIR "/data/selfplay.pgn";
    const std::string expected = book_counted_in_process(games, 20);
    // Makes sure there is a real book to compare: a file that could not be read gives 0 bytes and
    // a book without records 4.
    ASSERT_GT(expected.size(), 1000u);
    ProcessResult run = build(read_bytes(games), {"20"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message instead of two long
    // binary strings.
    EXPECT_TRUE(read_bytes(directory + "/ketril.obk") == expected)
        << "the book differs from the library's count";
    EXPECT_EQ(files(), (Names{"games.pgn", "ketril.obk"}));
}

// The report still finds 20 positions, each occurring once, but none reaches the count of 2 needed
// for a record. What is written is the trailing count alone, four zero bytes.
TEST_F(CliBookTest, OneGameOnceGivesAnEmptyBook) {
    ProcessResult run = build(pgn_game(sample_movetext()), {"20"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, "", 1, {20, 0, 0, 0, 0, 0, 20}, 0));
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), count_bytes(0));
}

// The depth limits the positions and not the games: both games are still read and totalled while
// nothing enters the table.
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

// The game total goes by tag sections, so bare movetext gives 0 games, yet its moves are played
// and 20 positions counted.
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

// Each game has a tag, which makes it count as a game, and the same two plies. Any number of games
// therefore gives two positions, each with a count equal to the number of games.
std::string short_games(int count) {
    std::string pgn;
    for (int i = 0; i < count; ++i)
        pgn += "[Round \"" + std::to_string(i) + "\"]\n\n1. d4 d6 *\n\n";
    return pgn;
}

// 199 games give one mark, at game 100; the unfinished second hundred prints nothing. Both
// positions occur 199 times and fall in the group above 100.
TEST_F(CliBookTest, ADotPerHundredGames) {
    ProcessResult run = build(short_games(199));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, ".", 199, {2, 0, 2, 0, 0, 0, 0}, 2));
}

// 5000 / 100 = 50 marks, then the running count and a line break. The records must carry the full
// 5000, which fits their 16-bit count.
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
    // The annotated game is paired with a plain one. If a move inside a comment or variation were
    // played, or a real move lost, the two games would part and their later positions would drop
    // to a count of 1 and out of the book. The "[Event" line inside braces must not start a new
    // game either.
    std::string annotated =
        "{A file comment: 1. e4 e5}\n"
        "[Event \"Annotated\"]\n[Annotator \"a (b) {c}; d\"]\n\n"
        "1.d4 d6 ; 2. e4 is a comment\n2. b3!? e5 $1 3. e3 (3. e4 exd4 (3... Nd7 4. f4)) Nd7?!\n"
        "4.h4 c6 5. c3 Ngf6! {good\n[Event \"no\"]\n} 6. Qc2 exd4 7. Nxd7 $14 Bxd7 8.exd4 h6\n"
        "9. Bd3 9...Be6 10. O-O!! Be7 *\n\n" +
        pgn_game(sample_movetext(), 2);
    ProcessResult plain_run = build(clean);
    // Has to be read before the second run, which replaces ketril.obk.
    std::string plain_book = read_bytes(directory + "/ketril.obk");
    ProcessResult annotated_run = build(annotated);
    EXPECT_EQ(plain_run.exit_code, 0);
    EXPECT_EQ(annotated_run.exit_code, 0);
    EXPECT_EQ(annotated_run.out, plain_run.out); // no "Unexpected input" either
    EXPECT_EQ(plain_book.size(), 20u * 12 + 4);
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), plain_book);
}

TEST_F(CliBookTest, StrayTokensAreReportedOnStandardOutput) {
    // The unknown words stand between real moves, so the test also shows that the game goes on
    // after each: both games reach the same four positions, each counted twice. The word of 300
    // letters is reported with its first 255.
    std::string pgn = pgn_game("1. d4 d6 foo 2. b3 " + std::string(300, 'z') + " e5 Nf *") +
                      pgn_game("1. d4 d6 2. b3 e5 *");
    ProcessResult run = build(pgn);
    EXPECT_EQ(run.exit_code, 0);
    std::string reports = "Unexpected input: foo\nUnexpected input: " + std::string(255, 'z') +
                          "\nUnexpected input: Nf\n";
    // The reports take the place of the progress marks, since they are printed while the games are
    // being read.
    EXPECT_EQ(run.out, expected_output("games.pgn", 20, reports, 2, {4, 0, 0, 0, 0, 4, 0}, 4));
    EXPECT_EQ(run.err, "No max ply set, max ply defaulted to 20.\n");
}

TEST_F(CliBookTest, AFailedBuildLeavesTheOldBook) {
    if (windows_under_test())
        GTEST_SKIP() << "the temporary names hold the Windows process id, which the shell that "
                        "takes them beforehand cannot know";
    // An empty book is four bytes, easily told from the 244 bytes that a successful build of these
    // games writes.
    const std::string old_book = count_bytes(0);
    write_bytes(directory + "/ketril.obk", old_book);
    // every name the temporary file could have is taken (by a directory)
    std::string pgn = pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2);
    write_bytes(directory + "/games.pgn", pgn);
    // $$ is the shell's process id, and exec keeps that id for the program, so the directories
    // carry the very names it will try: one plain and then -1, -2 and so on, unique_file_attempts
    // in all. Without exec the program could run under another id and find its names free.
    ProcessResult run = run_script(
        "mkdir ketril.obk.$$.tmp && i=1 && while [ $i -lt " + std::to_string(unique_file_attempts) +
        " ]; do mkdir ketril.obk.$$-$i.tmp; i=$((i + 1)); done && exec \"$0\" -mbook games.pgn 20");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Couldn't open file ketril.obk for writing!\n");
    EXPECT_EQ(run.out.find("Book File Creation"), std::string::npos);
    EXPECT_EQ(read_bytes(directory + "/ketril.obk"), old_book);
    Names names = files();
    ASSERT_EQ(names.size(), 2u + unique_file_attempts);
    EXPECT_EQ(names[0], "games.pgn");
    EXPECT_EQ(names[1], "ketril.obk");
    for (size_t i = 2; i < names.size(); ++i) {
        EXPECT_EQ(names[i].rfind("ketril.obk.", 0), 0u) << names[i];
        // rmdir succeeds only on an empty directory, so this checks that nothing was written into
        // them and also clears the names for the listing at the end.
        ASSERT_EQ(rmdir((directory + "/" + names[i]).c_str()), 0) << names[i]; // still empty
    }

    run = build(pgn); // now the build replaces the old book
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(read_bytes(directory + "/ketril.obk").size(), 20u * 12 + 4);
    EXPECT_EQ(files(), (Names{"games.pgn", "ketril.obk"}));
}

TEST_F(CliBookTest, ABookThatCannotBeReplacedIsReportedAndTheTemporaryFileGoes) {
    // a directory named ketril.obk (not empty) cannot be renamed over
    ASSERT_EQ(mkdir((directory + "/ketril.obk").c_str(), 0755), 0);
    // The file inside keeps the directory from being empty and later shows that the failed build
    // did not touch its content.
    write_bytes(directory + "/ketril.obk/keep", "x");
    ProcessResult run = build(pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "No max ply set, max ply defaulted to 20.\nCouldn't write book file ketril.obk!\n");
    // The closing section is printed after the book is in place, so a failed rename must leave it
    // out.
    EXPECT_EQ(run.out.find("Book File Creation"), std::string::npos);
    EXPECT_EQ(files(), (Names{"games.pgn", "ketril.obk"})); // the temporary file went
    EXPECT_EQ(read_bytes(directory + "/ketril.obk/keep"), "x");
}

TEST_F(CliBookTest, ConcurrentBuildsLeaveOneRunsWholeBook) {
    // Two builds at once in one folder, of different books (maximum ply 40
    // and 39): whichever renames last, the book is the whole of its book.
    write_bytes(directory + "/games.pgn", read_bytes(KETRIL_SOURCE_DIR "/data/selfplay.pgn"));
    constexpr int rounds = 20;
    // The exit code of each build is appended to a file, because the loop goes on after a failure
    // and the script's own status is that of its last command.
    const std::string build_40 = "\"$0\" -mbook games.pgn 40 >/dev/null 2>&1; echo $? >>status";
    const std::string build_39 = "\"$0\" -mbook games.pgn 39 >/dev/null 2>&1; echo $? >>status";
    // Two builds run alone first and give the reference books. In each round "wait" holds the
    // script until both builds have ended; the mv then keeps that round's book and clears the name
    // for the next.
    ProcessResult run = run_script(build_40 + "; mv ketril.obk ref40; " + build_39 +
                                   "; mv ketril.obk ref39; i=0; while [ $i -lt " +
                                   std::to_string(rounds) + " ]; do i=$((i + 1)); (" + build_40 +
                                   ") & (" + build_39 + ") & wait; mv ketril.obk round$i; done");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string all_exit_zero;
    // Two reference builds and two per round make 2 + 2 * 20 = 42 lines.
    for (int i = 0; i < 2 + 2 * rounds; ++i)
        all_exit_zero += "0\n";
    EXPECT_EQ(read_bytes(directory + "/status"), all_exit_zero);

    const std::string book_40 = read_bytes(directory + "/ref40");
    const std::string book_39 = read_bytes(directory + "/ref39");
    ASSERT_GT(book_39.size(), 4u);
    // The two references must differ, or the rounds could not tell which book they got.
    ASSERT_GT(book_40.size(), book_39.size());
    Names expected_files = {"games.pgn", "ref39", "ref40", "status"};
    for (int i = 1; i <= rounds; ++i) {
        const std::string round = "round" + std::to_string(i);
        const std::string book = read_bytes(directory + "/" + round);
        EXPECT_TRUE(book == book_40 || book == book_39) << round << ": " << book.size() << " bytes";
        expected_files.push_back(round);
    }
    // The names were added by number, but as text "round10" sorts before "round2".
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(files(), expected_files); // no temporary file is left
}

// Text put after the moves of one game of a collection, and what is still
// open at the end of the file: the kind and the offset of its opening in
// the text.
struct OpenCase {
    const char *inserted;
    // Listed in the order the messages are expected, the innermost opening first. In "(1... e5 {
    // why" the brace is at offset 9 and the parenthesis at 0. Of several nested variations still
    // open, just the outermost is reported.
    std::vector<std::pair<std::string, size_t>> open;
};

TEST_F(CliBookTest, ACommentOrVariationOpenAtTheEndIsReportedWithItsLine) {
    // 1000 games, the text put into game 900, beyond the reader's first
    // 64 kB buffer; standard output reports what it always did
    const OpenCase cases[] = {
        {"{ a comment that never closes\n", {{"comment", 0}}},
        {"(1... e5 2. e4\n", {{"variation", 0}}},
        {"(1... e5 (1... c5) (1... e6 (1... a6\n", {{"variation", 0}}},
        {"(1... e5 { why\n not", {{"comment", 9}, {"variation", 0}}},
        {"{ closed } (1... e5 { here } 2. e4) ; to the end of the line", {}},
    };
    constexpr int games = 1000, open_game = 900;
    for (const OpenCase &c : cases) {
        std::string pgn, expected_err;
        for (int game = 1; game <= games; ++game) {
            const std::string movetext = "1. d4 d6 2. b3 e5 ";
            if (game != open_game) {
                pgn += pgn_game(movetext + "*", game);
                continue;
            }
            const std::string text = pgn_game(movetext + c.inserted + "*", game);
            // The offset in the whole file: the length of the games before this one plus the place
            // of the inserted text within its own game.
            const size_t inserted_at = pgn.size() + text.find(c.inserted);
            // Keeps the opening beyond the first buffer load, so that the reported line proves
            // right across a refill. Fewer games before it would make the test check less.
            ASSERT_GT(inserted_at, size_t{pgn_buffer_size});
            pgn += text;
            for (const auto &[kind, offset] : c.open) {
                // A line number is the count of line breaks before the opening, plus one. The
                // current game must already be appended to pgn, since the range reaches into it.
                const long line =
                    std::count(pgn.begin(), pgn.begin() + inserted_at + offset, '\n') + 1;
                expected_err += "Unterminated " + kind + " from line " + std::to_string(line) +
                                " to the end of the file\n";
            }
        }
        ProcessResult run = build(pgn, {"4"});
        EXPECT_EQ(run.exit_code, 0) << c.inserted;
        EXPECT_EQ(run.err, expected_err) << c.inserted;
        // every game before the open one counts its four positions
        const long counted = c.open.empty() ? games : open_game;
        // An open comment or variation swallows games 901 to 1000. Game 900 still counts, as its
        // four plies stand before the inserted text, which gives 900 games and 9 marks. With
        // nothing left open it is 1000 games and 10 marks.
        EXPECT_EQ(run.out, expected_output("games.pgn", 4, std::string(counted / 100, '.'), counted,
                                           {4, 0, 4, 0, 0, 0, 0}, 4))
            << c.inserted;
    }
}

TEST_F(CliBookTest, AMissingInputFileEndsTheProgram) {
    ProcessOptions options;
    // Does not use build(), which would first write a games.pgn. The depth is given, so the
    // missing file is the one message expected, and the empty standard output shows that the
    // program stops before it prints its banner.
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
    // The fourth moves differ, so the positions after them occur once and are not stored. After 0
    // to 5 plies exactly one successor is in the book; after 6 there is none, and the empty move
    // prints as "xxxx".
    for (size_t plies = 0; plies <= 6; ++plies) {
        std::vector<std::string> line(sample_game_moves.begin(), sample_game_moves.begin() + plies);
        // Sets the position of this process, from which book_probe() then looks into the
        // ketril.obk that the program left in the working directory.
        play_moves(line);
        std::string expected = plies < 6 ? sample_game_moves[plies] : "xxxx";
        EXPECT_EQ(text_of(book_probe()), expected) << plies;
    }
}

} // namespace
