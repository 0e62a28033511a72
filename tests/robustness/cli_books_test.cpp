// Bad book files and bad PGN input through the real program. A book the
// engine cannot use is reported once and switched off, and the engine plays
// on by searching; a book whose size fits but whose records are nonsense
// never yields an illegal move. The builder reads any bytes to the end and
// never leaves a half-written book behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "robustness_support.h"

namespace {

// A book built here from the sample game played twice: 20 records.
std::string real_book() {
    static std::string book;
    if (!book.empty()) return book;
    const std::string directory = make_temp_directory();
    write_file(directory + "/games.pgn", sample_game(1) + sample_game(2));
    ProcessOptions options;
    options.arguments = {"-mbook", "games.pgn", "20"};
    options.working_directory = directory;
    const ProcessResult result = run_ketril(options);
    if (result.exit_code == 0) book = read_file(directory + "/ketril.obk");
    remove_tree(directory);
    return book;
}

enum BookShape {
    no_book,         // no file at all
    book_directory,  // a directory named ketril.obk
    empty_file,      // 0 bytes
    truncated_book,  // the real book less its last 5 bytes
    count_too_large, // records of the real book, a count far beyond them
    zero_records,    // 4 bytes holding 0
    shuffled_book,   // the real records out of bucket order
    random_records,  // 50 records of random bytes and the right count
    real_records,    // the real book itself
};

struct BookCase {
    const char *name;
    BookShape shape;
    const char *error; // the whole of standard error
    // ... where the Windows build says otherwise (nullptr: the same)
    const char *windows_error = nullptr;
};

const char unreadable_count[] = "Error reading number of book entries from book!\n";

void make_book(const std::string &directory, BookShape shape) {
    const std::string path = directory + "/ketril.obk";
    const std::string book = real_book();
    ASSERT_GT(book.size(), 4u);
    std::string records = book.substr(0, book.size() - 4);
    const unsigned count = static_cast<unsigned>(records.size() / 12);
    std::mt19937 random(12);
    switch (shape) {
    case no_book:
        return;
    case book_directory:
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        return;
    case empty_file:
        ASSERT_TRUE(write_file(path, ""));
        return;
    case truncated_book:
        ASSERT_TRUE(write_file(path, book.substr(0, book.size() - 5)));
        return;
    case count_too_large:
        ASSERT_TRUE(write_file(path, records + book_bytes({}, 0xffffffffu)));
        return;
    case zero_records:
        ASSERT_TRUE(write_file(path, book_bytes({}, 0)));
        return;
    case shuffled_book: {
        std::vector<std::string> pieces;
        for (unsigned i = 0; i < count; ++i)
            pieces.push_back(records.substr(12 * i, 12));
        std::shuffle(pieces.begin(), pieces.end(), random);
        std::string shuffled;
        for (const std::string &piece : pieces)
            shuffled += piece;
        ASSERT_TRUE(write_file(path, shuffled + book.substr(book.size() - 4)));
        return;
    }
    case random_records: {
        std::string bytes;
        for (int i = 0; i < 50 * 12; ++i)
            bytes.push_back(static_cast<char>(random() & 0xff));
        ASSERT_TRUE(write_file(path, bytes + book_bytes({}, 50)));
        return;
    }
    case real_records:
        ASSERT_TRUE(write_file(path, book));
        return;
    }
}

void PrintTo(const BookCase &c, std::ostream *out) {
    *out << c.name;
}

std::string book_case_name(const testing::TestParamInfo<BookCase> &param) {
    return param.param.name;
}

class BookFile : public testing::TestWithParam<BookCase> {};

TEST_P(BookFile, TheEnginePlaysLegalMovesAndSaysSoOnce) {
    const BookCase &c = GetParam();
    const std::string directory = make_temp_directory();
    make_book(directory, c.shape);
    // two games of one move each: the second probe must be silent
    ProcessOptions options;
    options.working_directory = directory;
    options.input = "xboard\nnew\nlevel 0 0 0\ngo\nnew\ngo\n";
    const ProcessResult result = run_ketril(options);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.err,
              windows_under_test() && c.windows_error != nullptr ? c.windows_error : c.error);
    const std::vector<std::string> moves = engine_moves(result.out);
    const std::vector<std::string> legal = legal_move_texts();
    ASSERT_EQ(moves.size(), 2u) << result.out;
    for (const std::string &move : moves)
        EXPECT_NE(std::find(legal.begin(), legal.end(), move), legal.end()) << move;
    if (c.shape == real_records) {
        EXPECT_NE(result.out.find("(Book move)"), std::string::npos);
    }
    remove_tree(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, BookFile,
    testing::Values(BookCase{"Missing", no_book,
                             "Couldn't open book file ketril.obk!\nProceeding without book.\n"},
                    // Windows opens no directory as a file: the book is
                    // missing, not unreadable
                    BookCase{"Directory", book_directory, unreadable_count,
                             "Couldn't open book file ketril.obk!\nProceeding without book.\n"},
                    BookCase{"Empty", empty_file, unreadable_count},
                    BookCase{"Truncated", truncated_book, unreadable_count},
                    BookCase{"CountTooLarge", count_too_large, unreadable_count},
                    BookCase{"ZeroRecords", zero_records, ""},
                    BookCase{"Shuffled", shuffled_book, ""},
                    BookCase{"RandomRecords", random_records, ""},
                    BookCase{"Real", real_records, ""}),
    book_case_name);

// Runs the builder in a directory that already holds a book.
struct BuildRun {
    std::string directory;
    ProcessResult result;
    std::string book; // ketril.obk afterwards
};

const std::string old_book = book_bytes({{7, 8, 9}}, 1);

BuildRun build_from(const std::string &pgn, const std::vector<std::string> &extra = {"20"}) {
    BuildRun run;
    run.directory = make_temp_directory();
    write_file(run.directory + "/ketril.obk", old_book);
    write_file(run.directory + "/games.pgn", pgn);
    ProcessOptions options;
    options.arguments = {"-mbook", "games.pgn"};
    for (const std::string &word : extra)
        options.arguments.push_back(word);
    options.working_directory = run.directory;
    run.result = run_ketril(options);
    run.book = read_file(run.directory + "/ketril.obk");
    return run;
}

// The book is 12 n + 4 bytes with n as its last four bytes.
bool is_well_formed(const std::string &book) {
    if (book.size() < 4 || (book.size() - 4) % 12 != 0) return false;
    const unsigned char *tail =
        reinterpret_cast<const unsigned char *>(book.data()) + book.size() - 4;
    const unsigned n =
        tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<unsigned>(tail[3]) << 24;
    return book.size() == 12ull * n + 4;
}

TEST(CliBadPgn, GarbageBytesAreReadToTheEnd) {
    std::mt19937 random(5);
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage.push_back(static_cast<char>(random() & 0xff));
    const BuildRun run = build_from(garbage);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
    // the garbage ends inside a comment or variation, reported with the line
    // that opens it
    char kind[16] = "";
    int line = 0, length = 0;
    ASSERT_EQ(std::sscanf(run.result.err.c_str(),
                          "Unterminated %15s from line %d to the end of the file\n%n", kind, &line,
                          &length),
              2)
        << run.result.err;
    EXPECT_EQ(static_cast<size_t>(length), run.result.err.size()) << run.result.err;
    size_t line_start = 0;
    for (int i = 1; i < line && line_start != std::string::npos; ++i)
        line_start = garbage.find('\n', line_start) + 1;
    const std::string opening =
        garbage.substr(line_start, garbage.find('\n', line_start) - line_start);
    EXPECT_NE(opening.find(std::string(kind) == "variation" ? '(' : '{'), std::string::npos)
        << kind << " " << line;
    EXPECT_NE(run.result.out.find("Unexpected input: "), std::string::npos);
    EXPECT_NE(run.result.out.find("\n\nTotal games found: "), std::string::npos);
    // the garbage holds no game seen twice: an empty book replaces the old one
    EXPECT_EQ(run.book, book_bytes({}, 0));
    EXPECT_EQ(list_directory(run.directory), (std::vector<std::string>{"games.pgn", "ketril.obk"}));
    remove_tree(run.directory);
}

TEST(CliBadPgn, OverLongTokensAndTagLinesAreCutAndReadingGoesOn) {
    // a token of 1000 characters, a tag line of 100000, then the game twice
    const std::string token(1000, 'y');
    const std::string pgn = "[Event \"" + std::string(100000, 't') + "\"]\n\n" + token + " *\n\n" +
                            sample_game(1) + sample_game(2);
    const BuildRun run = build_from(pgn);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
    EXPECT_NE(run.result.out.find("Unexpected input: " + std::string(255, 'y') + "\n"),
              std::string::npos);
    EXPECT_EQ(run.result.out.find(std::string(256, 'y')), std::string::npos);
    EXPECT_NE(run.result.out.find("Total games found: 3\n"), std::string::npos);
    // the twenty positions of the sample game, each seen twice
    EXPECT_EQ(run.book.size(), 20u * 12 + 4);
    EXPECT_TRUE(is_well_formed(run.book));
    remove_tree(run.directory);
}

TEST(CliBadPgn, AnEmptyFileGivesAnEmptyBook) {
    const BuildRun run = build_from("");
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_NE(run.result.out.find("Total games found: 0\n"), std::string::npos);
    EXPECT_EQ(run.book, book_bytes({}, 0));
    remove_tree(run.directory);
}

TEST(CliBadPgn, AMaxPlyAbove40IsCut) {
    const BuildRun run = build_from(sample_game(1) + sample_game(2), {"99"});
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.err, "Max ply set to 40 (max ply needs to be <= 40).\n");
    EXPECT_NE(run.result.out.find("(Max book ply of 40)\n"), std::string::npos);
    EXPECT_EQ(run.book.size(), 20u * 12 + 4); // the game has 20 plies
    remove_tree(run.directory);
}

TEST(CliBadPgn, ABookThatCannotBeWrittenLeavesTheOldOne) {
    // The builder writes beside the book and renames. Where the disk takes
    // no more (a file-size limit below the book's size) the write fails and
    // says so; the program is not ended silently by SIGXFSZ.
    if (windows_under_test())
        GTEST_SKIP() << "ulimit -f and SIGXFSZ are POSIX; Windows has no file-size limit";
    BuildRun run;
    run.directory = make_temp_directory();
    write_file(run.directory + "/ketril.obk", old_book);
    // a book of some 76 kB, more than 50 blocks of 512 or 1024 bytes
    write_file(run.directory + "/games.pgn", read_file(KETRIL_SOURCE_DIR "/data/selfplay.pgn"));
    ProcessOptions options;
    options.arguments = {"-c", "ulimit -f 50 && exec \"$0\" -mbook games.pgn 20", ketril_program()};
    options.working_directory = run.directory;
    const ProcessResult result = run_process("/bin/sh", options);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Couldn't write book file ketril.obk!\n");
    EXPECT_EQ(read_file(run.directory + "/ketril.obk"), old_book);
    EXPECT_EQ(list_directory(run.directory), (std::vector<std::string>{"games.pgn", "ketril.obk"}));

    options.arguments = {"-mbook", "games.pgn", "20"}; // without the limit
    EXPECT_EQ(run_ketril(options).exit_code, 0);
    EXPECT_GT(read_file(run.directory + "/ketril.obk").size(), 50u * 1024);
    remove_tree(run.directory);
}

TEST(CliBadPgn, APgnThatCannotBeReadKeepsTheOldBook) {
    // opening a directory succeeds, reading it fails: that is an error, not
    // an empty collection, and the old book stays as it was (Windows refuses
    // to open a directory as a file at all)
    BuildRun run;
    run.directory = make_temp_directory();
    write_file(run.directory + "/ketril.obk", old_book);
    ASSERT_EQ(mkdir((run.directory + "/games.pgn").c_str(), 0755), 0);
    ProcessOptions options;
    options.arguments = {"-mbook", "games.pgn", "20"};
    options.working_directory = run.directory;
    const ProcessResult result = run_ketril(options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.term_signal, 0);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, windows_under_test() ? "Couldn't open file games.pgn!\n"
                                               : "Couldn't read file games.pgn!\n");
    EXPECT_EQ(read_file(run.directory + "/ketril.obk"), old_book);
    EXPECT_EQ(list_directory(run.directory), (std::vector<std::string>{"games.pgn", "ketril.obk"}));
    remove_tree(run.directory);
}

} // namespace
