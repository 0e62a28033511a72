// Replaying PGN text in-process: which tokens are moves, which are passed
// over and which are reported, and the round trip from a collection to the
// moves the probe plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "book/builder.h"
#include "book_test_util.h"
#include "position/position.h"

namespace {

class BookReplayTest : public BookDirTest {
  protected:
    void SetUp() override {
        BookDirTest::SetUp();
        testing::internal::CaptureStdout();
        allocate_book_table();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        release_book_table();
        BookDirTest::TearDown();
    }
    // Replays PGN text from a fresh game; returns the game count, and what
    // was printed in output.
    uint32_t replay(const std::string &pgn, int max_ply = 20) {
        write_bytes("games.pgn", pgn);
        FILE *file = std::fopen("games.pgn", "rb");
        EXPECT_NE(file, nullptr);
        if (file == nullptr) return 0;
        new_game();
        testing::internal::CaptureStdout();
        uint32_t games = replay_pgn_games(file, max_ply);
        output = testing::internal::GetCapturedStdout();
        std::fclose(file);
        return games;
    }
    std::string output;
};

// Every position in the table with its count.
std::map<std::pair<uint32_t, uint32_t>, int> table_contents() {
    std::map<std::pair<uint32_t, uint32_t>, int> contents;
    for (uint32_t slot = 0; slot < book_table_size; ++slot)
        if (book_table[slot].count != 0)
            contents[{book_table[slot].key_low, book_table[slot].key_high}] =
                book_table[slot].count;
    return contents;
}

// The positions after the first plies of the sample game, each counted times.
std::map<std::pair<uint32_t, uint32_t>, int> sample_positions(int plies, int times) {
    std::vector<std::string> moves(sample_game_moves.begin(), sample_game_moves.begin() + plies);
    std::map<std::pair<uint32_t, uint32_t>, int> contents;
    for (const HashKey &key : play_moves(moves))
        contents[{key.low, key.high}] += times;
    return contents;
}

TEST_F(BookReplayTest, OneGameCountsItsFirstPlies) {
    EXPECT_EQ(replay(pgn_game(sample_movetext())), 1u);
    EXPECT_EQ(output, "");
    EXPECT_EQ(table_contents(), sample_positions(20, 1));
}

TEST_F(BookReplayTest, TheSameGameTwiceCountsEachPositionTwice) {
    EXPECT_EQ(replay(pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2)), 2u);
    EXPECT_EQ(table_contents(), sample_positions(20, 2));
}

TEST_F(BookReplayTest, TheMaximumPlyBoundsEveryGame) {
    const std::string two_games = pgn_game(sample_movetext(), 1) + pgn_game(sample_movetext(), 2);
    for (int max_ply : {0, 1, 7, 23, 40}) {
        std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
        replay(two_games, max_ply);
        EXPECT_EQ(table_contents(), sample_positions(std::min(max_ply, 23), 2)) << max_ply;
    }
}

TEST_F(BookReplayTest, MovesWithoutTagsAreOneUncountedGame) {
    EXPECT_EQ(replay(sample_movetext()), 0u);
    EXPECT_EQ(table_contents(), sample_positions(20, 1));
    // moves ahead of the first tag belong to no counted game, yet are played
    std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
    EXPECT_EQ(replay(sample_movetext() + pgn_game(sample_movetext())), 1u);
    EXPECT_EQ(table_contents(), sample_positions(20, 2));
}

TEST_F(BookReplayTest, AMoveThatCannotBePlayedEndsTheGameUntilTheNextTag) {
    // 4. h5 is illegal after 1. d4 d6 2. b3 e5 3. e3 Nd7 (the h-pawn is on h2)
    std::string broken = "1. d4 d6 2. b3 e5 3. e3 Nd7 4. h5 c6 5. c3 *\n";
    EXPECT_EQ(replay(pgn_game(broken, 1) + pgn_game(sample_movetext(), 2)), 2u);
    auto expected = sample_positions(20, 1);
    for (auto &[key, count] : sample_positions(6, 1))
        expected[key] += count;
    EXPECT_EQ(table_contents(), expected);
    EXPECT_EQ(output, "");
}

TEST_F(BookReplayTest, TokensOfNoKnownKindAreReported) {
    const struct {
        const char *token;
        const char *printed; // the whole output for a game "1. d4 <token> d6"
    } cases[] = {
        {"foo", "Unexpected input: foo\n"},
        {"E4", "Unexpected input: E4\n"},
        {"Nf", "Unexpected input: Nf\n"},
        {"e4!x", "Unexpected input: e4!x\n"},
        {")", "Unexpected input: )\n"},
        {"$", "Unexpected input: $\n"},
        {"$1a", "Unexpected input: $1a\n"},
        {"--", "Unexpected input: --\n"},
        {"}", "Unexpected input: }\n"},
        // passed over in silence
        {"*", ""},
        {"1-0", ""},
        {"0-1", ""},
        {"1/2-1/2", ""},
        {"ep", ""},
        {"e.p.", ""},
        {"12.", ""},
        {"12...", ""},
        {"3.14", ""},
        {"$14", ""},
        {"!?", ""},
        {"{good}", ""},
        {"{a comment (with a paren}", ""},
        {"(1... e5 2. e4)", ""},
        {";rest of the line\n", ""},
    };
    for (const auto &c : cases) {
        std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
        replay(pgn_game(std::string("1. d4 ") + c.token + " d6 *"));
        EXPECT_EQ(output, c.printed) << c.token;
        // none of them is a move: d6 is still black's reply to d4
        EXPECT_EQ(table_contents(), sample_positions(2, 1)) << c.token;
    }
}

TEST_F(BookReplayTest, ATooLongTokenIsReportedOnceCutTo255Characters) {
    const std::string long_token = std::string(300, 'x');
    replay(pgn_game("1. d4 " + long_token + " d6 *"));
    EXPECT_EQ(output, "Unexpected input: " + std::string(255, 'x') + "\n");
    EXPECT_EQ(table_contents(), sample_positions(2, 1));
    // a long run of digits is not split into two numbers either
    std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
    replay(pgn_game("1. d4 " + std::string(256, '7') + " d6 *"));
    EXPECT_EQ(output, "Unexpected input: " + std::string(255, '7') + "\n");
    // exactly 255 characters is an ordinary token
    std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
    replay(pgn_game("1. d4 " + std::string(255, 'y') + " d6 *"));
    EXPECT_EQ(output, "Unexpected input: " + std::string(255, 'y') + "\n");
}

// The sample game as real collections write it: comments, variations, NAGs,
// annotations and move numbers written together with their moves.
const char *const annotated_game =
    "[Event \"Annotated\"]\n"
    "[Annotator \"someone; with (parentheses) and {braces}\"]\n"
    "\n"
    "{An opening comment that looks like moves: 1. e4 e5 2. Nf3\n"
    "[Event \"not a tag inside a comment\"]\n"
    "and spans three lines.} 1.d4 d6 ; a line comment, 2. e4 is no move here\n"
    "2. b3!? e5 $1 3. e3 (3. e4 exd4 (3... Nd7 {a comment (inside} 4. f4) 4. Qxd4) Nd7?!\n"
    "4.h4 c6 5. c3 Ngf6! 6. Qc2 exd4 {good} 7. Nxd7 $14 Bxd7 8.exd4 h6 9. Bd3\n"
    "9...Be6 10. O-O!! Be7?? 11. Re1 {end} O-O 12. Bf4 *\n";

TEST_F(BookReplayTest, CommentsVariationsNagsAndAnnotationsAreReadLikeRealCollections) {
    EXPECT_EQ(replay(annotated_game), 1u);
    EXPECT_EQ(output, "");
    EXPECT_EQ(table_contents(), sample_positions(20, 1));
    std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
    replay(annotated_game, 40);
    EXPECT_EQ(table_contents(), sample_positions(23, 1));
}

TEST_F(BookReplayTest, ATagInsideACommentOrVariationStartsNoGame) {
    std::string pgn = pgn_game("1. d4 {\n[Event \"x\"]\n} d6 (2. e4\n[Event \"y\"]\n) *");
    EXPECT_EQ(replay(pgn + pgn_game(sample_movetext(), 2)), 2u);
    auto expected = sample_positions(20, 1);
    for (auto &[key, count] : sample_positions(2, 1))
        expected[key] += count;
    EXPECT_EQ(table_contents(), expected);
}

TEST_F(BookReplayTest, UnclosedCommentsAndVariationsEndAtTheEndOfTheFile) {
    for (const char *tail : {"{never closed", "(never (closed)", "( { ) never"}) {
        std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
        EXPECT_EQ(replay(pgn_game(std::string("1. d4 d6 ") + tail)), 1u) << tail;
        EXPECT_EQ(table_contents(), sample_positions(2, 1)) << tail;
    }
}

TEST_F(BookReplayTest, ArbitraryBytesAreReadSafely) {
    // Random text over PGN's special characters, moves, NUL bytes and long
    // runs: the reader ends, counts at most one game per tag and leaves the
    // position consistent.
    const std::vector<std::string> pieces = {"[",
                                             "]",
                                             "{",
                                             "}",
                                             "(",
                                             ")",
                                             ";",
                                             "\n",
                                             " ",
                                             "\r\n",
                                             "$",
                                             "!",
                                             "?",
                                             ".",
                                             "1.",
                                             "e4",
                                             "d4",
                                             "Nf3",
                                             "O-O",
                                             "e8=Q",
                                             "*",
                                             "1-0",
                                             std::string(1, '\0'),
                                             std::string(300, 'q'),
                                             "[Event \"x\"]\n",
                                             "\xff\xfe"};
    uint32_t seed = 7;
    for (int round = 0; round < 60; ++round) {
        std::string text;
        int tags = 0;
        for (int i = 0; i < 400; ++i) {
            seed = seed * 1103515245u + 12345u;
            const std::string &piece = pieces[(seed >> 16) % pieces.size()];
            tags += piece[0] == '[';
            text += piece;
        }
        std::memset(book_table, 0, book_table_size * sizeof(BookEntry));
        EXPECT_LE(replay(text), static_cast<uint32_t>(tags));
        EXPECT_TRUE(position_is_ok());
        EXPECT_LE(history_count, 21);
    }
}

// The number of moves of each game of a plain collection (tag lines, move
// numbers, moves and a result), counted from the text alone.
std::vector<int> moves_per_game(const std::string &text) {
    std::vector<int> games;
    std::istringstream lines(text);
    std::string line, word;
    bool in_tags = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            if (!in_tags) games.push_back(0);
            in_tags = true;
            continue;
        }
        in_tags = false;
        std::istringstream words(line);
        while (words >> word)
            if (word.back() != '.' && word != "*" && word != "1-0" && word != "0-1" &&
                word != "1/2-1/2")
                ++games.back();
    }
    return games;
}

TEST_F(BookReplayTest, EveryGameOfTheShippedCollectionIsFollowedToItsMaximumPly) {
    // Every occurrence of the first 20 plies of every game is counted or
    // refused as a collision: no move of the collection fails to parse.
    const std::string path = KETRIL_SOURCE_DIR "/data/selfplay.pgn";
    std::vector<int> games = moves_per_game(read_bytes(path));
    ASSERT_EQ(games.size(), 2000u);
    uint64_t expected = 0;
    for (int moves : games)
        expected += std::min(moves, 20);
    EXPECT_LT(expected, 2000u * 20u); // a few games end in mate earlier

    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    new_game();
    testing::internal::CaptureStdout();
    uint32_t game_count = replay_pgn_games(file, 20);
    std::string printed = testing::internal::GetCapturedStdout();
    std::fclose(file);
    EXPECT_EQ(game_count, 2000u);
    EXPECT_EQ(printed, std::string(20, '.'));
    uint64_t occurrences = book_collisions;
    for (uint32_t slot = 0; slot < book_table_size; ++slot)
        occurrences += book_table[slot].count;
    EXPECT_EQ(occurrences, expected);
}

// Round trip: three games, the first two sharing their first six plies.
const std::vector<std::string> game_a = {"d2d4", "d7d6", "b2b3", "e7e5",
                                         "e2e3", "b8d7", "h2h4", "c7c6"};
const char *const round_trip_pgn = "[Round \"1\"]\n\n1. d4 d6 2. b3 e5 3. e3 Nd7 4. h4 c6 1-0\n\n"
                                   "[Round \"2\"]\n\n1. d4 d6 2. b3 e5 3. e3 Nd7 4. a3 a6 0-1\n\n"
                                   "[Round \"3\"]\n\n1. e4 e5 2. d4 d5 1/2-1/2\n";

TEST_F(BookReplayTest, ABookFromACollectionPlaysItsMovesAndNoOthers) {
    EXPECT_EQ(replay(round_trip_pgn), 3u);
    EXPECT_EQ(output, "");
    testing::internal::CaptureStdout();
    write_book();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_book_file(book_file_name).size(), 6u); // the shared plies

    // in the shared opening the book plays the collection's next move
    for (size_t ply_count = 0; ply_count < 6; ++ply_count) {
        std::vector<std::string> line(game_a.begin(), game_a.begin() + ply_count);
        play_moves(line);
        for (int probe = 0; probe < 3; ++probe)
            EXPECT_EQ(text_of(book_probe()), game_a[ply_count]) << ply_count;
    }
    // after the shared plies the games part: positions seen once are not stored
    play_moves(std::vector<std::string>(game_a.begin(), game_a.begin() + 6));
    EXPECT_EQ(book_probe().from, 0);
    // the game seen once and positions the collection never reached
    for (const auto &line : std::vector<std::vector<std::string>>{
             {"e2e4"}, {"a2a3"}, {"d2d4", "d7d5"}, {"d2d4", "d7d6", "a2a3"}, {"g1f3", "e7e5"}}) {
        play_moves(line);
        EXPECT_EQ(book_probe().from, 0) << line.back();
    }
    EXPECT_TRUE(book_enabled);
}

TEST_F(BookReplayTest, OnRandomWalksTheProbeMovesExactlyWhereTheBookReaches) {
    // A book from the shipped collection. Along random games, half of whose
    // moves are the probe's own, the probe plays a move exactly when some
    // legal move leads to a stored position, and then one of those.
    FILE *file = std::fopen(KETRIL_SOURCE_DIR "/data/selfplay.pgn", "rb");
    ASSERT_NE(file, nullptr);
    new_game();
    testing::internal::CaptureStdout();
    replay_pgn_games(file, 20);
    write_book();
    testing::internal::GetCapturedStdout();
    std::fclose(file);
    std::set<std::pair<uint32_t, uint32_t>> stored;
    for (const BookEntry &entry : read_book_file(book_file_name))
        stored.insert({entry.key_low, entry.key_high});
    ASSERT_GT(stored.size(), 1000u);

    uint32_t seed = 99;
    int book_moves = 0, misses = 0;
    for (int game = 0; game < 40; ++game) {
        std::vector<std::string> line;
        play_moves(line);
        for (int plies = 0; plies < 24; ++plies) {
            std::set<std::string> book_successors;
            auto successors = legal_successors();
            for (const Successor &succ : successors)
                if (stored.count({succ.key.low, succ.key.high})) book_successors.insert(succ.text);
            Move move = book_probe();
            if (book_successors.empty()) {
                EXPECT_EQ(move.from, 0) << plies;
                ++misses;
            } else {
                EXPECT_TRUE(book_successors.count(text_of(move))) << text_of(move);
                ++book_moves;
            }
            if (successors.empty()) break;
            seed = seed * 1103515245u + 12345u;
            bool follow_book = move.from != 0 && (seed >> 16) % 2 == 0;
            seed = seed * 1103515245u + 12345u;
            line.push_back(follow_book ? text_of(move)
                                       : successors[(seed >> 16) % successors.size()].text);
            play_moves(line);
        }
    }
    EXPECT_GT(book_moves, 40); // both kinds of position were met
    EXPECT_GT(misses, 40);
}

} // namespace
