// The commands a front end's menus send: "setboard", "hint", "bk",
// "memory" and "option", in-process through the command loop's line handler.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "book/book.h"
#include "book/probe.h"
#include "cli_support.h"
#include "driver/thinking.h"
#include "position/fen.h"
#include "position/keys.h"
#include "position/repetition.h"

namespace {

// The state a refused command must leave alone. Large, so kept on the heap.
struct GameState {
    PositionSnapshot position;
    int result;
    bool refused;
};

std::unique_ptr<GameState> game_state() {
    auto s = std::make_unique<GameState>();
    take_snapshot(&s->position);
    s->result = game_result;
    s->refused = illegal_position;
    return s;
}

void expect_same_state(const GameState &before, const std::string &what) {
    EXPECT_STREQ(snapshot_difference(before.position), nullptr) << what;
    EXPECT_EQ(game_result, before.result) << what;
    EXPECT_EQ(illegal_position, before.refused) << what;
}

// An engine test in xboard mode and force mode, with the book flags put
// back afterwards (a probe without a book clears book_enabled).
class XboardCommandTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        book_enabled = true;
        use_book = true;
        // no line of an earlier test's search
        last_line_key = HashKey{0, 0};
        last_line_move = no_move;
        expected_reply = no_move;
        note_expected_reply();
        run_line("xboard");
        run_line("force");
    }
    void TearDown() override {
        book_enabled = true;
        use_book = true;
        EngineTest::TearDown();
    }
};

// The key of the position after a coordinate move from the current one.
HashKey key_after(const char *move) {
    MoveList list;
    EXPECT_TRUE(text_to_move(move, &list[0])) << move;
    const HashKey saved_key = position_key;
    const int saved_ep = ep_square;
    make_move(list, 0);
    const HashKey key = position_key;
    unmake_move(list, 0);
    position_key = saved_key;
    ep_square = saved_ep;
    return key;
}

// Writes ketril.obk in the working directory: these positions with their
// counts, sorted by bucket as the builder writes them.
void write_book(std::vector<std::pair<HashKey, uint16_t>> positions) {
    std::sort(positions.begin(), positions.end(), [](const auto &a, const auto &b) {
        return book_bucket(a.first.low) < book_bucket(b.first.low);
    });
    FILE *file = fopen(book_file_name, "wb");
    ASSERT_NE(file, nullptr);
    for (const auto &[key, count] : positions) {
        unsigned char bytes[book_record_bytes];
        encode_book_entry(BookEntry{key.low, key.high, count, 0}, bytes);
        ASSERT_EQ(fwrite(bytes, 1, sizeof bytes, file), sizeof bytes);
    }
    const uint32_t n = static_cast<uint32_t>(positions.size());
    const unsigned char tail[4] = {
        static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    ASSERT_EQ(fwrite(tail, 1, 4, file), 4u);
    fclose(file);
}

// The second move of the last thinking line in the output, "" for none.
std::string second_move_of_last_thinking_line(const std::string &out) {
    std::string last;
    size_t from = 0;
    for (size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', from)) {
        const std::string line = out.substr(from, end - from);
        from = end + 1;
        int depth = 0, score = 0, time = 0, nodes = 0;
        if (std::sscanf(line.c_str(), "%d %d %d %d", &depth, &score, &time, &nodes) == 4 &&
            line.rfind("move ", 0) != 0)
            last = line;
    }
    char words[4][32], first[16] = "", second[16] = "";
    if (std::sscanf(last.c_str(), "%31s %31s %31s %31s %15s %15s", words[0], words[1], words[2],
                    words[3], first, second) < 6)
        return "";
    return second;
}

bool is_legal_text(const std::string &text) {
    Move move;
    return text_to_move(text.c_str(), &move) != 0;
}

// ---------------------------------------------------------------- setboard

TEST_F(XboardCommandTest, SetboardSetsUpTheFenPosition) {
    ASSERT_TRUE(play_moves({"e2e4", "e7e5"}));
    const char fen[] = "r3k2r/pp3ppp/8/2pPp3/8/8/PPP2PPP/R3K2R w Kq c6 7 12";
    EXPECT_EQ(run_line((std::string("setboard ") + fen).c_str()), "");
    EXPECT_FALSE(illegal_position);
    EXPECT_TRUE(position_is_ok());
    EXPECT_EQ(side_to_move, white);
    EXPECT_EQ(board[d5], white_pawn);
    EXPECT_EQ(board[e2], empty);
    EXPECT_EQ(ep_square, c6);
    EXPECT_EQ(fifty_count, 7);
    EXPECT_EQ(history_count, 0);
    EXPECT_EQ(castling_rights_of_board(), 1 | 8);
    // the letters of the FEN kept their case although the command word did not
    EXPECT_EQ(board[a8], black_rook);
    // en passant at once, long castling refused, nothing to take back
    EXPECT_EQ(run_line("e1c1"), "Illegal move: e1c1\n");
    EXPECT_EQ(run_line("undo"), "Error (no move to undo): undo\n");
    EXPECT_EQ(run_line("d5c6"), "");
    EXPECT_EQ(board[c5], empty);
    EXPECT_EQ(fifty_count, 0);
    EXPECT_EQ(run_line("e8c8"), "");
    EXPECT_EQ(black_castled, castle_black_long);
    // the command word in capitals, black to move and no clock
    EXPECT_EQ(run_line("SETBOARD 4k3/8/8/8/8/8/8/4K3 b - -"), "");
    EXPECT_EQ(side_to_move, black);
    EXPECT_EQ(fifty_count, 0);
    EXPECT_EQ(run_line("e8d7"), "");
}

TEST_F(XboardCommandTest, AnUnreadableFenIsReportedAndChangesNothing) {
    ASSERT_TRUE(play_moves({"e2e4", "e7e5"}));
    const char *const fens[] = {"", "foo",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 1"};
    for (const char *fen : fens) {
        const auto before = game_state();
        EXPECT_EQ(run_line((std::string("setboard ") + fen).c_str()),
                  std::string("Error (bad FEN): ") + fen + "\n");
        expect_same_state(*before, fen);
    }
    // a refused set-up stays refused through an unreadable FEN
    EXPECT_EQ(run_line("setboard 8/8/8/8/8/8/8/8 w - - 0 1"),
              "tellusererror Illegal position: no white king\n");
    EXPECT_EQ(run_line("setboard x"), "Error (bad FEN): x\n");
    EXPECT_TRUE(illegal_position);
    // the move after the refused set-ups is refused as well
    EXPECT_EQ(run_line("g1f3"), "Illegal move: g1f3\n");
}

TEST_F(XboardCommandTest, AnUnplayablePositionIsRefusedUntilTheNextSetUpOrNew) {
    struct Case {
        const char *fen;
        const char *why;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/8 w - - 0 1", "no white king"},
        {"4k3/8/8/8/8/8/8/8 w - - 0 1", "no white king"},
        {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", "two black kings"},
        {"k1k1k3/8/8/8/8/8/8/4K3 w - - 0 1", "3 black kings"},
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a pawn on a8"},
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "a pawn on a1"},
        {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", "white is in check with black to move"},
        // a nightrider checks from afar
        {"4k3/8/8/8/2N5/8/8/4K3 w - - 0 1", "black is in check with white to move"},
    };
    for (const Case &c : cases) {
        run_line("new");
        run_line("force");
        ASSERT_TRUE(play_moves({"e2e4"}));
        const auto before = game_state();
        EXPECT_EQ(run_line((std::string("setboard ") + c.fen).c_str()),
                  std::string("tellusererror Illegal position: ") + c.why + "\n")
            << c.fen;
        EXPECT_TRUE(illegal_position) << c.fen;
        EXPECT_TRUE(position_is_ok()) << c.fen;
        EXPECT_STREQ(snapshot_difference(before->position), nullptr) << c.fen;
        EXPECT_EQ(run_line("e7e5"), "Illegal move: e7e5\n") << c.fen;
        EXPECT_EQ(run_line("Nf6"), "Illegal move: Nf6\n") << c.fen;
        EXPECT_EQ(run_line("hint"), "") << c.fen;
        EXPECT_EQ(run_line("go"), "") << c.fen;
    }
    // a playable setboard ends it, and so do "edit" and "new"
    EXPECT_EQ(run_line("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1"), "");
    EXPECT_FALSE(illegal_position);
    EXPECT_EQ(run_line("e1d2"), "");
    run_line("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
    ASSERT_TRUE(illegal_position);
    run_line("edit");
    run_line("#");
    run_line("Ke1");
    run_line("c");
    run_line("Ke8");
    EXPECT_EQ(run_line("."), "");
    EXPECT_FALSE(illegal_position);
    run_line("setboard 8/8/8/8/8/8/8/8 w - - 0 1");
    ASSERT_TRUE(illegal_position);
    run_line("new");
    EXPECT_FALSE(illegal_position);
}

// Set-ups crowded past what a game gives a side (sixteen men), as a front
// end's setboard, as its edit commands and as a person's setboard at the
// console. Refused ones keep the game and say why; accepted ones are set up
// whole (the engine's moves from them: CliXboard.CrowdedSetUpsArePlayedOrRefusedAndNeverHang).
struct CrowdedSetUp {
    const char *name;
    const char *fen;
    const char *why; // nullptr: accepted
};
const CrowdedSetUp crowded_set_ups[] = {
    {"32 men", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", nullptr},
    {"32 men, 30 queens in contact", "qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1",
     nullptr},
    {"16 men of a side", "7k/6pp/6p1/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", nullptr},
    {"17 men of a side", "4k3/8/8/8/8/P7/PPPPPPPP/RNBQKBNR w - - 0 1", "17 white men, 16 at most"},
    {"33 men", "rnbqkbnr/pppppppp/p7/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
     "17 black men, 16 at most"},
    {"40 men", "rnbqkbnr/pppppppp/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
     "24 black men, 16 at most"},
    {"48 men", "rnbqkbnr/pppppppp/pppppppp/8/8/PPPPPPPP/PPPPPPPP/RNBQKBNR w - - 0 1",
     "24 white men, 16 at most"},
    {"64 men", "rnbqkbnr/pppppppp/pppppppp/pppppppp/PPPPPPPP/PPPPPPPP/PPPPPPPP/RNBQKBNR w - - 0 1",
     "32 white men, 16 at most"},
};

// The edit commands that put a FEN's men on a cleared board: white's, then
// black's after "c", then ".".
std::vector<std::string> edit_lines_of(const char *fen) {
    SetUpPosition position;
    EXPECT_TRUE(read_fen(fen, &position)) << fen;
    std::vector<std::string> lines = {"edit", "#"};
    for (int colour : {white, black}) {
        if (colour == black) lines.push_back("c");
        for (int square = first_square; square <= last_square; ++square) {
            const int code = position.codes[square];
            if (code == off_board || code == empty || (code & 1) != colour) continue;
            const char letter = "?PPNNKKRRQQBB"[code];
            lines.push_back(std::string{letter, static_cast<char>('a' + file_of(square)),
                                        static_cast<char>('1' + rank_of(square))});
        }
    }
    lines.push_back(".");
    return lines;
}

int men_on_board() {
    int men = 0;
    for (int square = first_square; square <= last_square; ++square)
        if (board[square] != off_board && board[square] != empty) ++men;
    return men;
}

TEST_F(XboardCommandTest, ASetUpOfMoreThanSixteenMenOfASideIsRefused) {
    enum Way { by_setboard, by_edit, at_the_console };
    for (const CrowdedSetUp &c : crowded_set_ups) {
        for (Way way : {by_setboard, by_edit, at_the_console}) {
            const std::string what =
                std::string(c.name) + (way == by_setboard ? ", setboard"
                                       : way == by_edit   ? ", edit"
                                                          : ", console setboard");
            run_line("new");
            run_line("force");
            xboard_mode = way != at_the_console;
            ASSERT_TRUE(play_moves({"e2e4"}));
            const auto before = game_state();
            std::string out;
            if (way == by_edit) {
                for (const std::string &line : edit_lines_of(c.fen))
                    out += run_line(line.c_str());
            } else {
                out = run_line((std::string("setboard ") + c.fen).c_str());
            }
            EXPECT_TRUE(position_is_ok()) << what;
            if (c.why == nullptr) {
                EXPECT_EQ(out, "") << what;
                EXPECT_FALSE(illegal_position) << what;
                EXPECT_EQ(piece_count, men_on_board()) << what;
                EXPECT_EQ(history_count, 0) << what;
                continue;
            }
            const std::string reason = std::string("Illegal position: ") + c.why + "\n";
            EXPECT_EQ(out, way == at_the_console ? reason : "tellusererror " + reason) << what;
            EXPECT_TRUE(illegal_position) << what;
            EXPECT_STREQ(snapshot_difference(before->position), nullptr) << what;
            EXPECT_LE(piece_count, 2 * max_men_per_side) << what;
            if (way != at_the_console) {
                EXPECT_EQ(run_line("e7e5"), "Illegal move: e7e5\n") << what;
                continue;
            }
            // the person at the console is told why nothing happens
            const std::string note = std::string("No position to play: ") + c.why +
                                     " (\"new\" or \"setboard <FEN>\" sets up another)\n";
            EXPECT_EQ(run_line("e7e5"), "Illegal move: e7e5\n" + note) << what;
            EXPECT_EQ(run_line("Nf6"), "Illegal move: Nf6\n" + note) << what;
            EXPECT_EQ(run_line("go"), note) << what;
            EXPECT_EQ(run_line("hint"), note) << what;
            EXPECT_STREQ(snapshot_difference(before->position), nullptr) << what;
        }
    }
    // the console's other refusals name their reason too, and a playable
    // setboard ends the refusal
    xboard_mode = false;
    EXPECT_EQ(run_line("setboard 4k3/8/8/8/8/8/8/4KK2 w - - 0 1"),
              "Illegal position: two white kings\n");
    EXPECT_EQ(run_line("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1"), "");
    EXPECT_FALSE(illegal_position);
    EXPECT_EQ(run_line("go"), "");
}

TEST_F(XboardCommandTest, TheEngineThinksFromASetBoard) {
    // black to move mates at once (Rh1#)
    EXPECT_EQ(run_line("setboard 8/8/8/8/8/5k2/7r/5K2 b - - 0 60"), "");
    engine_side = black;
    force_mode = false;
    const std::string out = capture_stdout([] { engine_turn(); });
    EXPECT_NE(out.find(std::string("move ") + engine_move_text + "\n0-1 {Black Mates}\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(game_result, result_black_mates);
}

// ---------------------------------------------------------------- hint

TEST_F(XboardCommandTest, HintFollowsTheLastLineWhileTheGameDoes) {
    engine_side = white;
    force_mode = false;
    const std::string out = capture_stdout([] { engine_turn(); });
    const std::string expected = second_move_of_last_thinking_line(out);
    ASSERT_FALSE(expected.empty()) << out;
    ASSERT_TRUE(is_legal_text(expected)) << expected;
    const int64_t nodes = node_count;
    EXPECT_EQ(run_line("hint"), "Hint: " + expected + "\n");
    EXPECT_EQ(node_count, nodes); // "nodes" still tells of the engine's think
    // the person plays something else: the line no longer applies, and the
    // hint comes from a short search, a legal move of the new position
    force_mode = true;
    MoveList legal;
    const int count = legal_moves(legal);
    std::string other;
    for (int i = 0; i < count && other.empty(); ++i)
        if (text_of(legal[i]) != expected) other = text_of(legal[i]);
    ASSERT_EQ(run_line(other.c_str()), "");
    const std::string hint = run_line("hint");
    ASSERT_EQ(hint.rfind("Hint: ", 0), 0u) << hint;
    EXPECT_TRUE(is_legal_text(hint.substr(6, hint.size() - 7))) << hint;
    EXPECT_EQ(node_count, nodes);
    // taken back, the game follows the line again
    EXPECT_EQ(run_line("undo"), "");
    EXPECT_EQ(run_line("hint"), "Hint: " + expected + "\n");
}

TEST_F(XboardCommandTest, HintFromTheBookThenFromASearch) {
    ASSERT_TRUE(play_moves({"e2e4"}));
    write_book({{key_after("c7c5"), 12}});
    EXPECT_EQ(run_line("hint"), "Hint: c7c5\n");
    // with the book switched off the hint is searched
    run_line("option Book=0");
    const std::string hint = run_line("hint");
    ASSERT_EQ(hint.rfind("Hint: ", 0), 0u) << hint;
    EXPECT_TRUE(is_legal_text(hint.substr(6, hint.size() - 7))) << hint;
}

TEST_F(XboardCommandTest, NoHintWithoutALegalMove) {
    // mated, then stalemated
    EXPECT_EQ(run_line("setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"), "");
    EXPECT_EQ(run_line("hint"), "");
    EXPECT_EQ(run_line("setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"), "");
    EXPECT_EQ(run_line("hint"), "");
    EXPECT_EQ(game_result, result_none);
}

// ---------------------------------------------------------------- bk

TEST_F(XboardCommandTest, BookMovesWithTheirShares) {
    // 30 : 10 : 0; a position the book holds that no move reaches is ignored
    write_book({{key_after("e2e4"), 30}, {key_after("d2d4"), 10}, {{12345u, 678u}, 99}});
    EXPECT_EQ(run_line("bk"), "\te4 75%\n\td4 25%\n\n");
    // equal counts keep the order of the generator; shares rounded
    write_book({{key_after("g1f3"), 1}, {key_after("b1c3"), 1}, {key_after("e2e4"), 1}});
    const std::string three = run_line("bk");
    EXPECT_EQ(count_occurrences(three, " 33%\n"), 3) << three;
    EXPECT_NE(three.find("\tNf3 33%\n"), std::string::npos) << three;
    EXPECT_NE(three.find("\tNc3 33%\n"), std::string::npos) << three;
    // a position the book does not reach
    ASSERT_TRUE(play_moves({"a2a3"}));
    EXPECT_EQ(run_line("bk"), "\tno book moves\n\n");
}

TEST_F(XboardCommandTest, BkSurvivesWhatTheProbeSurvives) {
    // missing: nothing said on the way, and the probe still reports it later
    EXPECT_EQ(run_line("bk"), "\tno book moves\n\n");
    EXPECT_TRUE(book_enabled);
    write_book({{key_after("e2e4"), 30}});
    const std::string good = [] {
        FILE *f = fopen(book_file_name, "rb");
        std::string bytes;
        for (int c = fgetc(f); c != EOF; c = fgetc(f))
            bytes.push_back(static_cast<char>(c));
        fclose(f);
        return bytes;
    }();
    const std::string damaged[] = {
        "",                                      // empty
        good.substr(0, good.size() - 1),         // a byte short
        good.substr(0, 12) + "\xff\xff\xff\x7f", // a count far beyond the records
        std::string("\0\0\0\0", 4),              // no records
        good + "x",                              // a byte too many
    };
    for (const std::string &bytes : damaged) {
        FILE *f = fopen(book_file_name, "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        EXPECT_EQ(run_line("bk"), "\tno book moves\n\n") << bytes.size();
    }
    EXPECT_TRUE(book_enabled);
    // a directory of the book's name
    std::remove(book_file_name);
    std::error_code error;
    ASSERT_TRUE(std::filesystem::create_directory(book_file_name, error)) << error.message();
    EXPECT_EQ(run_line("bk"), "\tno book moves\n\n");
    ASSERT_TRUE(std::filesystem::remove(book_file_name, error)) << error.message();
}

TEST_F(XboardCommandTest, BkFollowsTheProbesLimitOf41Positions) {
    write_book({{key_after("e2e4"), 3}});
    EXPECT_EQ(run_line("bk"), "\te4 100%\n\n");
    history_count = book_max_history + 1;
    EXPECT_EQ(run_line("bk"), "\tno book moves\n\n");
    history_count = 0;
}

// ---------------------------------------------------------------- options

TEST_F(XboardCommandTest, TheBookOptionSwitchesTheProbe) {
    write_book({{key_after("e2e4"), 30}});
    run_line("level 40 0:01 0");
    force_mode = false;
    engine_side = white;
    struct Step {
        const char *line; // sent before the engine's move
        bool book;        // the engine then plays from the book
    };
    const Step steps[] = {
        {"option Book=0", false}, {"option Book=1", true},   {"option BOOK=0", false},
        {"option Book", false},   {"option Booky=1", false}, {"option Book = 1", true},
    };
    for (const Step &step : steps) {
        EXPECT_EQ(run_line(step.line), "") << step.line;
        const std::string out = capture_stdout([] { engine_turn(); });
        EXPECT_EQ(out.find("(Book move)") != std::string::npos, step.book) << step.line << out;
        if (step.book) {
            EXPECT_EQ(std::string(engine_move_text), "e2e4") << step.line;
        }
        ASSERT_TRUE(take_back_moves(1));
    }
    // the handshake shows the option's current value
    run_line("option Book=0");
    EXPECT_NE(run_line("protover 2").find("feature option=\"Book -check 0\"\n"), std::string::npos);
}

TEST_F(XboardCommandTest, ClearHashEmptiesTheTable) {
    hash_table[5].key_low = 77;
    hash_table[5].depth = 4;
    hash_table[hash_mask].score = 9;
    hash_tags[5] = 3;
    EXPECT_EQ(run_line("option Clear Hash"), "");
    for (uint64_t i = 0; i <= hash_mask; ++i) {
        ASSERT_EQ(hash_table[i].key_low, 0u) << i;
        ASSERT_EQ(hash_table[i].depth, 0) << i;
        ASSERT_EQ(hash_table[i].score, 0) << i;
        ASSERT_EQ(hash_tags[i], 0) << i;
    }
}

// ---------------------------------------------------------------- memory

TEST_F(XboardCommandTest, MemoryRebuildsTheTableAtTheNextNew) {
    struct Case {
        const char *line;
        uint64_t entries; // after the next "new"
    };
    // 26 bytes an entry with its tag: 32768 entries take 832 kb, and 13 MB
    // hold exactly 524288. Sizes too small for any table change nothing.
    const Case cases[] = {
        {"memory 1", 32768},   {"memory 2", 65536},    {"memory 3", 65536},
        {"memory 12", 262144}, {"memory 13", 524288},  {"memory 64", 2097152},
        {"memory 0", 2097152}, {"memory -5", 2097152}, {"memory", 2097152},
        {"memory 8", 262144},  {"MEMORY 1", 32768},
    };
    for (const Case &c : cases) {
        const uint64_t before = hash_mask + 1;
        EXPECT_EQ(run_line(c.line), "") << c.line;
        EXPECT_EQ(hash_mask + 1, before) << c.line; // not before "new"
        store_hash(3, 17, no_move, bound_exact);
        EXPECT_EQ(run_line("new"), "") << c.line;
        EXPECT_EQ(hash_mask + 1, c.entries) << c.line;
        EXPECT_EQ(hash_slot().depth, 0) << c.line;
        // the rule behind the figures: the largest power of two that fits
        const int64_t megabytes = std::atoll(c.line + 6);
        if (megabytes > 0) {
            EXPECT_LE(c.entries * hash_bytes_per_entry, uint64_t(megabytes) << 20) << c.line;
            EXPECT_GT(2 * c.entries * hash_bytes_per_entry, uint64_t(megabytes) << 20) << c.line;
        }
    }
    // "result" starts a game too, but the table waits for "new"
    run_line("memory 2");
    run_line("result 1-0");
    EXPECT_EQ(hash_mask + 1, 32768u);
    run_line("new");
    EXPECT_EQ(hash_mask + 1, 65536u);
    EXPECT_EQ(hash_entries_for_memory(0), 0u);
    run_line("memory 1");
    run_line("new");
    EXPECT_EQ(hash_mask + 1, 32768u); // as the other tests expect it
}

} // namespace
