// The endgame tables: built in-process, checked against the library's move
// generation and an exhaustive mate search, written, found and probed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"
#include "support/process.h"
#include "support/setup.h"
#include "tablebase/file.h"
#include "tablebase/generate.h"
#include "tablebase/index.h"
#include "tablebase/tablebase.h"

namespace {

constexpr int test_threads = 4;

// Builds the named tables (and nothing else) in order; they lead only into
// each other or into bare kings.
void build_tables(std::initializer_list<const char *> names) {
    init_hash_keys();
    for (const char *name : names) {
        int number = tb_layout_by_name(name);
        ASSERT_GE(number, 0) << name;
        TableFigures figures;
        ASSERT_TRUE(tb_generate(number, test_threads, &figures)) << name;
    }
}

TableFigures build_table(const char *name) {
    int number = tb_layout_by_name(name);
    TableFigures figures{};
    EXPECT_TRUE(tb_generate(number, test_threads, &figures)) << name;
    return figures;
}

// Whether the side to move can force mate within depth plies (depth odd),
// by the library's own moves: every move tried, every defence answered.
bool forces_mate(int depth);

// Whether the side to move, to move now, is mated within depth plies
// whatever it does (depth even; 0: checkmated now).
bool is_mated_within(int depth) {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    bool any_legal = false;
    for (int i = 0; i < count; ++i) {
        HashKey key = position_key;
        int ep = ep_square;
        make_move(list, i);
        bool mated = true;
        if (is_legal_move(list, i)) {
            any_legal = true;
            mated = depth >= 1 && forces_mate(depth - 1);
        }
        unmake_move(list, i);
        position_key = key;
        ep_square = ep;
        if (!mated) return false;
    }
    if (!any_legal)
        return is_attacked(side_to_move == white ? white_king_square : black_king_square,
                           side_to_move ^ 1) != 0;
    return true;
}

bool forces_mate(int depth) {
    if (depth < 1) return false;
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    for (int i = 0; i < count; ++i) {
        HashKey key = position_key;
        int ep = ep_square;
        make_move(list, i);
        bool mates = is_legal_move(list, i) && is_mated_within(depth - 1);
        unmake_move(list, i);
        position_key = key;
        ep_square = ep;
        if (mates) return true;
    }
    return false;
}

// Puts a table position on the library's board, without castling rights.
void set_table_position(const TbPosition &pos) {
    clear_position();
    for (int i = 0; i < pos.men; ++i)
        place_piece(square_of(pos.square[i] & 7, pos.square[i] >> 3), pos.piece[i]);
    finish_position(pos.side);
    mark_moved({e1, e8});
}

// A random legal position of a table in memory, and its stored value.
uint8_t random_position(int number, std::mt19937_64 &random, TbPosition *pos) {
    const TableLayout &layout = tb_layouts[number];
    EXPECT_EQ(tb_tables[number].state, table_loaded) << layout.name;
    if (tb_tables[number].state != table_loaded) return tb_unused;
    for (;;) {
        uint64_t index = random() % layout.size;
        uint8_t value = tb_tables[number].values[index];
        if (value == tb_unused) continue;
        tb_decode(layout, index, pos);
        return value;
    }
}

} // namespace

TEST(TablebaseGenerate, ThreeMenAndPawnTablesAgreeWithTheLibraryEverywhere) {
    build_tables({"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"});
    for (const char *name : {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"}) {
        int number = tb_layout_by_name(name);
        EXPECT_EQ(tb_self_check(number, test_threads), 0u) << name;
        uint64_t checked = 0;
        EXPECT_EQ(tb_library_check(number, tb_layouts[number].size, &checked), 0u) << name;
        EXPECT_GT(checked, tb_layouts[number].size / 4) << name;
    }
}

TEST(TablebaseGenerate, OrthodoxPiecesGiveTheOrthodoxLongestMates) {
    build_tables({"KQvK", "KRvK"});
    // no nightrider in these endings: mate in 10 and mate in 16 moves
    TableFigures queen = build_table("KQvK");
    TableFigures rook = build_table("KRvK");
    EXPECT_EQ(queen.longest_win[white], 19);
    EXPECT_EQ(rook.longest_win[white], 31);
    EXPECT_EQ(queen.wins[white], queen.positions[white]);
    EXPECT_EQ(rook.wins[white], rook.positions[white]);
}

// Two nightriders mate: the figures an independent solver gave, and two
// pieces of a kind numbered as one pair of squares checked everywhere.
TEST(TablebaseGenerate, TwoNightridersWinAlmostEverywhere) {
    build_tables({"KNvK"});
    TableFigures figures = build_table("KNNvK");
    EXPECT_EQ(figures.longest_win[white], 43);
    EXPECT_NEAR(100.0 * static_cast<double>(figures.wins[white]) /
                    static_cast<double>(figures.positions[white]),
                99.6, 0.05);
    int number = tb_layout_by_name("KNNvK");
    EXPECT_EQ(tb_self_check(number, test_threads), 0u);
    uint64_t checked = 0;
    EXPECT_EQ(tb_library_check(number, 20000, &checked), 0u);
    EXPECT_GT(checked, 5000u);
}

TEST(TablebaseGenerate, ALoneMinorPieceNeverMates) {
    build_tables({"KBvK", "KNvK"});
    for (const char *name : {"KBvK", "KNvK"}) {
        int number = tb_layout_by_name(name);
        const uint8_t *values = tb_tables[number].values;
        for (uint64_t i = 0; i < tb_layouts[number].size; ++i)
            ASSERT_TRUE(values[i] == tb_draw || values[i] == tb_unused) << name << " " << i;
    }
}

TEST(TablebaseGenerate, ShortMatesEqualAnExhaustiveSearch) {
    build_tables({"KQvK", "KRvK", "KBvK", "KNvK", "KPvK", "KRvKN"});
    std::mt19937_64 random(20);
    for (const char *name : {"KQvK", "KRvK", "KPvK", "KRvKN"}) {
        int number = tb_layout_by_name(name);
        int found = 0;
        for (int tries = 0; tries < 200000 && found < 40; ++tries) {
            TbPosition pos;
            uint8_t value = random_position(number, random, &pos);
            if (value == tb_draw || value - 1 > 4) continue;
            int distance = value - 1;
            ++found;
            set_table_position(pos);
            if (distance % 2 == 1) {
                EXPECT_TRUE(forces_mate(distance)) << name << " mate in " << distance;
                EXPECT_FALSE(forces_mate(distance - 2)) << name << " mate in " << distance;
            } else {
                EXPECT_TRUE(is_mated_within(distance)) << name << " mated in " << distance;
                if (distance >= 2) {
                    EXPECT_FALSE(is_mated_within(distance - 2)) << name;
                }
            }
        }
        EXPECT_EQ(found, 40) << name;
        // and draws or long mates have no short mate
        for (int k = 0; k < 20; ++k) {
            TbPosition pos;
            uint8_t value;
            do {
                value = random_position(number, random, &pos);
            } while (value != tb_draw && value - 1 <= 3);
            set_table_position(pos);
            EXPECT_FALSE(forces_mate(3)) << name;
        }
    }
    int number = tb_layout_by_name("KRvKN");
    // the figures an independent solver gave for rook against nightrider
    TableFigures figures = build_table("KRvKN");
    EXPECT_EQ(figures.longest_win[white], 41);
    EXPECT_NEAR(100.0 * static_cast<double>(figures.wins[white]) /
                    static_cast<double>(figures.positions[white]),
                34.0, 0.5);
    EXPECT_EQ(tb_self_check(number, test_threads), 0u);
    uint64_t checked = 0;
    EXPECT_EQ(tb_library_check(number, 20000, &checked), 0u);
    EXPECT_GT(checked, 5000u);
}

// A pawn against a nightrider: promotions to all four pieces lead into the
// pawnless tables, captures into the three-man ones.
TEST(TablebaseGenerateSlow, PawnAgainstNightriderAgreesWithTheLibrary) {
    build_tables(
        {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK", "KQvKN", "KRvKN", "KBvKN", "KNvKN", "KPvKN"});
    int number = tb_layout_by_name("KPvKN");
    EXPECT_EQ(tb_self_check(number, test_threads), 0u);
    uint64_t checked = 0;
    EXPECT_EQ(tb_library_check(number, 30000, &checked), 0u);
    EXPECT_GT(checked, 10000u);
    std::mt19937_64 random(5);
    int found = 0;
    for (int tries = 0; tries < 400000 && found < 30; ++tries) {
        TbPosition pos;
        uint8_t value = random_position(number, random, &pos);
        if (value == tb_draw || value - 1 > 3) continue;
        ++found;
        set_table_position(pos);
        int distance = value - 1;
        if (distance % 2 == 1) {
            EXPECT_TRUE(forces_mate(distance)) << distance;
            EXPECT_FALSE(forces_mate(distance - 2)) << distance;
        } else {
            EXPECT_TRUE(is_mated_within(distance)) << distance;
        }
    }
    EXPECT_EQ(found, 30);
}

// The files: written by the generator, found by the engine in its working
// directory, damaged ones refused.
class TablebaseFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(enter_scratch_directory(&scratch));
        directory = scratch.path;
        build_tables({"KQvK", "KRvK", "KBvK", "KNvK", "KPvK", "KRvKN"});
        for (const char *name : {"KQvK", "KRvK", "KNvK", "KPvK", "KRvKN"}) {
            int number = tb_layout_by_name(name);
            ASSERT_TRUE(tb_write_table(directory.c_str(), number, tb_tables[number].values,
                                       tb_tables[number].longest));
        }
        tables_enabled = true;
    }
    void TearDown() override {
        tables_enabled = true;
        tb_release_all();
        if (!scratch.path.empty()) EXPECT_TRUE(leave_scratch_directory(&scratch));
    }
    // tablebase_init, and what it wrote on standard error
    std::string init_tables() {
        testing::internal::CaptureStderr();
        tablebase_init();
        return testing::internal::GetCapturedStderr();
    }
    ScratchDirectory scratch;
    std::string directory;
};

TEST_F(TablebaseFiles, TheProbeAnswersForEitherColourAndOnlyWithoutCastling) {
    std::string report = init_tables();
    // KBvK and the rest were not written: one line says so
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    // the five-man table is not missed while only four-man ones are there
    int up_to_four = 0;
    for (int i = 0; i < tb_layout_count; ++i)
        up_to_four += tb_layouts[i].men <= 4;
    std::string missing = std::to_string(up_to_four - 5) + " of ";
    EXPECT_NE(report.find(missing), std::string::npos) << report;
    EXPECT_EQ(tablebase_men(), 4);
    struct Case {
        const char *placement;
        int side;
        int dtm;
    };
    // values of the generator's tables, and their colour mirrors
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/1Q6", white, 1}, // Qb8 mates
        {"7k/5Q2/6K1/8/8/8/8/8", black, 0}, // stalemate
        {"7k/6Q1/6K1/8/8/8/8/8", black, tablebase_checkmated},
        {"K7/1q6/1k6/8/8/8/8/8", white, tablebase_checkmated},
        {"8/8/8/8/8/8/8/K1k4N", white, 0}, // the lone nightrider
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(set_position(c.placement, c.side));
        mark_moved({e1, e8});
        int dtm = 12345;
        EXPECT_TRUE(tablebase_probe(&dtm)) << c.placement;
        EXPECT_EQ(dtm, c.dtm) << c.placement;
    }
    // every position agrees with its colour mirror
    std::mt19937_64 random(7);
    for (const char *name : {"KQvK", "KRvKN", "KPvK"}) {
        int number = tb_layout_by_name(name);
        for (int k = 0; k < 300; ++k) {
            TbPosition pos;
            ASSERT_NE(random_position(number, random, &pos), tb_unused) << name;
            set_table_position(pos);
            int dtm = 0, mirrored = 0;
            ASSERT_TRUE(tablebase_probe(&dtm)) << name;
            mirror_position();
            mark_moved({e1, e8});
            ASSERT_TRUE(tablebase_probe(&mirrored)) << name;
            EXPECT_EQ(dtm, mirrored) << name;
        }
    }
    // castling rights, a table not found, or tables off: no answer
    ASSERT_TRUE(set_position("k7/8/8/8/8/8/8/4K2R", white));
    int dtm = 0;
    EXPECT_FALSE(tablebase_probe(&dtm));
    mark_moved({e1});
    EXPECT_TRUE(tablebase_probe(&dtm));
    // (K+B+B v K with bishops of both colours: not written, and not dead)
    ASSERT_TRUE(set_position("k7/8/8/8/8/8/8/4K1BB", white));
    mark_moved({e1, e8});
    EXPECT_FALSE(tablebase_probe(&dtm));
    ASSERT_TRUE(set_position("k7/8/8/8/8/8/8/4K2R", white));
    mark_moved({e1, e8});
    EXPECT_TRUE(tablebase_probe(&dtm));
    tables_enabled = false;
    EXPECT_FALSE(tablebase_probe(&dtm));
}

TEST_F(TablebaseFiles, DamagedAndMissingFilesAreReportedOnceAndNotUsed) {
    // one flipped value byte, one cut file
    {
        std::fstream file("KRvKN.ktb", std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(tb_header_size + 1000);
        char byte = 0;
        file.read(&byte, 1);
        byte ^= 1;
        file.seekp(tb_header_size + 1000);
        file.write(&byte, 1);
    }
    std::filesystem::resize_file("KQvK.ktb", 100);
    std::string report = init_tables();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_NE(report.find("2 damaged"), std::string::npos) << report;
    EXPECT_EQ(tablebase_men(), 3);
    int dtm = 0;
    ASSERT_TRUE(set_position("8/8/8/8/8/8/8/k1K2R1n", white));
    EXPECT_FALSE(tablebase_probe(&dtm));
    ASSERT_TRUE(set_position("8/8/8/8/8/8/8/k1K2Q2", white));
    EXPECT_FALSE(tablebase_probe(&dtm));
    ASSERT_TRUE(set_position("8/8/8/8/8/8/8/k1K2R2", white));
    EXPECT_TRUE(tablebase_probe(&dtm));
    EXPECT_GT(dtm, 0);
    // a table replaced after start-up by a cut copy (renamed over it, as
    // another run of the generator would) is not read again: the probe
    // answers from what start-up checked, and says nothing. (Windows refuses
    // to replace a mapped file at all.) K+P v K: K+N v K is dead, a draw
    // without any file.
    ASSERT_TRUE(set_position("8/8/8/8/8/8/P7/k1K5", white));
    int before = 12345;
    ASSERT_TRUE(tablebase_probe(&before));
    std::error_code error;
    std::filesystem::copy_file("KPvK.ktb", "cut.tmp", error);
    ASSERT_FALSE(error) << error.message();
    std::filesystem::resize_file("cut.tmp", 200);
    std::filesystem::rename("cut.tmp", "KPvK.ktb", error);
    const bool replaced = !error;
    testing::internal::CaptureStderr();
    dtm = 12345;
    EXPECT_TRUE(tablebase_probe(&dtm));
    EXPECT_EQ(dtm, before);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // the next look at the folder finds it cut
    report = init_tables();
    EXPECT_NE(report.find(replaced ? "3 damaged" : "2 damaged"), std::string::npos) << report;
    EXPECT_EQ(tablebase_probe(&dtm), !replaced);
    // none at all: an engine without tables, silently (start-up prints what
    // it always printed)
    tb_release_all();
    for (const char *name : {"KRvK", "KNvK", "KPvK", "KRvKN", "KQvK"})
        std::filesystem::remove(std::string(name) + ".ktb");
    report = init_tables();
    EXPECT_EQ(report, "");
    EXPECT_EQ(tablebase_men(), 0);
    ASSERT_TRUE(set_position("8/8/8/8/8/8/8/k1K2R2", white));
    EXPECT_FALSE(tablebase_probe(&dtm));
}

TEST(TablebaseLayouts, CapturesAndPromotionsLeadIntoEarlierTablesOnly) {
    struct Case {
        const char *name;
        std::vector<std::string> successors;
    };
    // every material one capture, promotion or capture with promotion away
    const Case cases[] = {
        {"KRvKN", {"KRvK", "KNvK"}},
        {"KPvKN", {"KPvK", "KNvK", "KQvKN", "KRvKN", "KBvKN", "KNvKN", "KQvK", "KRvK", "KBvK"}},
        {"KRPvK", {"KPvK", "KRvK", "KQRvK", "KRRvK", "KRBvK", "KRNvK"}},
        {"KQRvKN", {"KQvKN", "KRvKN", "KQRvK"}},
        {"KRBvKN", {"KBvKN", "KRvKN", "KRBvK"}},
    };
    for (const Case &c : cases) {
        int number = tb_layout_by_name(c.name);
        ASSERT_GE(number, 0) << c.name;
        int successors[64];
        int count = tb_successors(number, successors);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(tb_layouts[successors[i]].name);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.successors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.name;
    }
    // the generator builds the list in order: what a table needs comes first,
    // and a table built by default never needs an optional one
    for (int number = 0; number < tb_layout_count; ++number) {
        int successors[64];
        int count = tb_successors(number, successors);
        for (int i = 0; i < count; ++i) {
            EXPECT_LT(successors[i], number) << tb_layouts[number].name;
            if (!tb_layouts[number].optional) {
                EXPECT_FALSE(tb_layouts[successors[i]].optional) << tb_layouts[number].name;
            }
        }
    }
}

TEST(TablebaseLayouts, FiveManPositionsKeepTheirIndexInEveryColourAndOrder) {
    // the large endings are built only on demand; their numbering is checked
    // here without building them: a position of the index, its pieces
    // shuffled and its colours swapped, comes back to the same index
    std::mt19937_64 random(11);
    int tried = 0;
    for (int number = 0; number < tb_layout_count; ++number) {
        const TableLayout &layout = tb_layouts[number];
        if (layout.men != 5) continue;
        for (int k = 0; k < 4000; ++k) {
            TbPosition pos;
            uint64_t index = random() % layout.size;
            if (!tb_decode(layout, index, &pos) || tb_index(layout, pos) != index) continue;
            ++tried;
            TbPosition raw = pos;
            for (int i = raw.men - 1; i > 0; --i) {
                int j = static_cast<int>(random() % static_cast<uint64_t>(i + 1));
                std::swap(raw.piece[i], raw.piece[j]);
                std::swap(raw.square[i], raw.square[j]);
            }
            if (k % 2 == 1) { // the colour mirror: colours swapped, ranks reversed
                for (int i = 0; i < raw.men; ++i) {
                    raw.piece[i] += (raw.piece[i] & 1) ? 1 : -1;
                    raw.square[i] ^= 56;
                }
                raw.side ^= 1;
            }
            TbPosition normal;
            ASSERT_EQ(tb_normalize(raw, &normal), number) << layout.name;
            EXPECT_EQ(tb_index(layout, normal), index) << layout.name;
        }
    }
    EXPECT_GT(tried, 10000);
}
