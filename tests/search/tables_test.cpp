// The endgame tables in play: the engine mates from the longest positions
// of two won endings as quickly as the tables say, keeps out of an ending it
// cannot win, and with the tables off searches exactly as without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/endings.h"
#include "search/alphabeta.h"
#include "search/tables.h"
#include "search_support.h"
#include "support/tables.h"
#include "support/text.h"
#include "tablebase/file.h"
#include "tablebase/generate.h"
#include "tablebase/index.h"
#include "tablebase/tablebase.h"

namespace {

// The longest resistance by the tables, for the side to move: the legal
// move after which the opponent's mate is farthest (the test's own choice,
// not the engine's).
Move longest_defence() {
    MoveList legal;
    const int count = legal_moves(legal);
    Move best = no_move;
    int best_distance = -1;
    for (int i = 0; i < count; ++i) {
        MoveList one;
        one[0] = legal[i];
        const HashKey key = position_key;
        const int ep = ep_square;
        make_move(one, 0);
        ++ply;
        int dtm = 0;
        const bool known = tablebase_probe(&dtm);
        --ply;
        unmake_move(one, 0);
        position_key = key;
        ep_square = ep;
        // the opponent mates in dtm plies; a draw or a win would be better still
        const int distance = !known ? 1000 : dtm <= 0 ? 1000 : dtm;
        if (distance > best_distance) {
            best_distance = distance;
            best = legal[i];
        }
    }
    return best;
}

// After a set-up (a new game): no thinking lines, and a second a move
// (30 s on the clock, no increment).
void quiet_quick_play() {
    post_thinking = false;
    moves_per_control = 0;
    time_increment = 0;
    engine_clock = 3000;
    opponent_clock = 3000;
}

// The engine's move as the driver asks for it.
Move engine_move() {
    node_count = 0;
    qnode_count = 0;
    ply = 0;
    start_time = get_wall_time();
    return think();
}

class TablesInPlay : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(use_test_tables()) << test_tables_folder();
        tables_enabled = true;
        reset_search();
    }
    void TearDown() override { tables_enabled = true; }
};

TEST_F(TablesInPlay, MatesFromTheLongestPositionsInTheTablesDistance) {
    for (const char *ending : {"KNNvK", "KQvKN"}) {
        const int longest = set_up_longest_mate(ending);
        ASSERT_GT(longest, 0) << ending;
        quiet_quick_play();
        const int winner = side_to_move;
        int plies = 0;
        bool mated = false;
        while (plies <= longest && !mated) {
            const Move move = side_to_move == winner ? engine_move() : longest_defence();
            ASSERT_NE(move.from, 0) << ending << " after " << plies << " plies";
            ASSERT_TRUE(play_game_move(text_of(move).c_str())) << text_of(move);
            ++plies;
            MoveList legal;
            mated = legal_moves(legal) == 0 && side_to_move_in_check();
        }
        // against the longest resistance the quickest mate takes exactly the
        // distance the table gives
        EXPECT_TRUE(mated) << ending;
        EXPECT_EQ(plies, longest) << ending;
        EXPECT_EQ(side_to_move, winner ^ 1) << ending;
        std::printf("%s: mated in %d plies, the table's longest %d\n", ending, plies, longest);
    }
}

// Whether some reply of the side to move leaves a dead position.
bool a_reply_leaves_a_dead_position() {
    MoveList legal;
    const int count = legal_moves(legal);
    for (int i = 0; i < count; ++i) {
        MoveList one;
        one[0] = legal[i];
        const HashKey key = position_key;
        const int ep = ep_square;
        make_move(one, 0);
        const bool dead = is_dead_position();
        unmake_move(one, 0);
        position_key = key;
        ep_square = ep;
        if (dead) return true;
    }
    return false;
}

// White: Kc6, nightrider b2, pawn b3; black: Kc2, pawn c4. Taking the pawn
// with the nightrider (Nxc4) loses the white pawn to Kxb3: a nightrider alone,
// no mate. bxc4 gives up the nightrider (Kxb2) but the pawn queens. Material
// alone favours keeping the nightrider; the tables know that the lone
// nightrider is a draw.
TEST_F(TablesInPlay, KeepsOutOfALoneNightriderFromAWonPositionWithPawns) {
    for (bool tables : {true, false}) {
        reset_search();
        ASSERT_TRUE(set_position("8/8/2K5/8/2p5/1P6/1Nk5/8", white));
        tables_enabled = tables;
        const Move move = search_fixed_depth(6);
        const std::string text = text_of(move);
        const int score = root_score;
        ASSERT_TRUE(play_game_move(text.c_str()));
        const bool traded = a_reply_leaves_a_dead_position();
        std::printf("tables %s: %s, score %d%s\n", tables ? "on" : "off", text.c_str(), score,
                    traded ? ", lets black leave a lone nightrider" : "");
        // it judges the position won either way ...
        EXPECT_GT(score, 300) << text;
        // ... and with the tables it keeps it so
        if (tables) {
            EXPECT_FALSE(traded) << text;
        }
    }
}

// With the tables loaded and switched off, a search in a table position
// visits the nodes it visits with no tables at all and the tables off. On,
// the search differs even without a file: the captures into K v K+N are
// dead positions, scored 0 where they are reached.
TEST_F(TablesInPlay, OffTheSearchIsTheOneWithoutTables) {
    ASSERT_GT(set_up_longest_mate("KQvKN"), 0);
    quiet_quick_play();
    struct Run {
        bool files;
        bool on;
    };
    const Run runs[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    int64_t nodes[4] = {};
    Move moves[4] = {};
    int scores[4] = {};
    for (int run = 0; run < 4; ++run) {
        ASSERT_TRUE(runs[run].files ? use_test_tables() : use_no_tables());
        tables_enabled = runs[run].on;
        clear_hash_table();
        moves[run] = search_fixed_depth(5);
        nodes[run] = node_count;
        scores[run] = root_score;
    }
    EXPECT_EQ(nodes[0], nodes[1]);
    EXPECT_EQ(scores[0], scores[1]);
    EXPECT_EQ(text_of(moves[0]), text_of(moves[1]));
    EXPECT_NE(nodes[2], nodes[0]);
    EXPECT_NE(nodes[3], nodes[0]);
}

// The table value of the position after a legal move, from the side then
// to move; false when no table holds it.
bool value_after(const Move &move, int *dtm) {
    MoveList one;
    one[0] = move;
    const HashKey key = position_key;
    const int ep = ep_square;
    make_move(one, 0);
    ++ply;
    const bool known = tablebase_probe(dtm);
    --ply;
    unmake_move(one, 0);
    position_key = key;
    ep_square = ep;
    return known;
}

// Sets up the first drawn position of K+Q v K+N, nightrider side to move,
// in which one of its legal moves loses; false when there is none.
bool set_up_draw_with_a_losing_move() {
    const int number = tb_layout_by_name("KQvKN");
    if (number < 0) return false;
    if (tb_tables[number].state != table_loaded) return false;
    const TableLayout &layout = tb_layouts[number];
    for (uint64_t index = 0; index < layout.size; ++index) {
        TbPosition position{};
        if (tb_tables[number].values[index] != tb_draw || !tb_decode(layout, index, &position) ||
            position.side != black)
            continue;
        clear_position();
        for (int i = 0; i < position.men; ++i)
            place_piece(square_of(position.square[i] % 8, position.square[i] / 8),
                        position.piece[i]);
        finish_position(black);
        mark_moved({e1, e8});
        MoveList legal;
        const int count = legal_moves(legal);
        for (int i = 0; i < count; ++i) {
            int dtm = 0;
            if (value_after(legal[i], &dtm) && dtm > 0) return true;
        }
    }
    return false;
}

// Lost, the engine makes the mate as long as the table allows; drawn, it
// keeps the draw where a move would lose.
TEST_F(TablesInPlay, ResistsLongestWhenLostAndKeepsTheDraw) {
    const int longest = set_up_longest_mate("KQvKN");
    ASSERT_GT(longest, 2);
    quiet_quick_play();
    const Move first = engine_move();
    ASSERT_TRUE(play_game_move(text_of(first).c_str()));
    // the defender, mated in longest - 1 plies, plays on to a mate in longest - 2
    int dtm = 0;
    ASSERT_TRUE(tablebase_probe(&dtm));
    ASSERT_EQ(dtm, -(longest - 1));
    const Move defence = engine_move();
    ASSERT_TRUE(value_after(defence, &dtm)) << text_of(defence);
    EXPECT_EQ(dtm, longest - 2) << text_of(defence);

    ASSERT_TRUE(set_up_draw_with_a_losing_move());
    quiet_quick_play();
    const Move keep = engine_move();
    ASSERT_NE(keep.from, 0);
    ASSERT_TRUE(value_after(keep, &dtm)) << text_of(keep);
    EXPECT_EQ(dtm, 0) << text_of(keep);
    EXPECT_EQ(root_score, 0);
}

} // namespace

namespace {

// A capture into a dead ending: the placement (black to move, its king on
// c1 takes the undefended piece on d2) and the ending it leaves.
struct DeadCapture {
    const char *placement;
    const char *ending;
};
const DeadCapture dead_captures[] = {
    {"7K/8/8/8/8/8/3Q4/2k5", "bare kings"},
    {"7K/8/8/8/8/8/3R4/2k4N", "K+N v K"},
    {"7K/8/8/8/8/8/3R4/2k4B", "K+B v K"},
    {"7K/8/b7/8/8/8/3R4/2k4B", "K+B v K+B, both on light squares"},
    {"7K/8/8/8/8/8/3R4/2k2B1B", "K+B+B v K, both on light squares"},
};

void set_up_dead_capture(const DeadCapture &c) {
    reset_search();
    ASSERT_TRUE(set_position(c.placement, black)) << c.ending;
    mark_moved({e1, e8});
}

} // namespace

// The capture into each dead ending scores 0, in the search below the root
// and at the root (a think), with the test tables and without any file; the
// other king moves lose. With a table for the root (K+Q v K) the tables
// decide at once, without a search.
TEST_F(TablesInPlay, ACaptureIntoADeadEndingScoresNothingWithOrWithoutFiles) {
    for (bool files : {true, false}) {
        ASSERT_TRUE(files ? use_test_tables() : use_no_tables());
        for (const DeadCapture &c : dead_captures) {
            const std::string what = std::string(c.ending) + (files ? ", files" : ", no files");
            set_up_dead_capture(c);
            const Move searched = search_fixed_depth(5);
            EXPECT_EQ(text_of(searched), "c1d2") << what;
            EXPECT_EQ(root_score, 0) << what;

            set_up_dead_capture(c);
            quiet_quick_play();
            engine_clock = 300; // a tenth of a second a move or so
            const Move played = engine_move();
            EXPECT_EQ(text_of(played), "c1d2") << what;
            EXPECT_EQ(last_think_score, 0) << what;
            MoveList legal;
            if (files && std::string(c.ending) == "bare kings") {
                EXPECT_LE(node_count, legal_moves(legal)) << what;
            }
        }
    }
}

namespace {

// Drawn positions of K+Q v K+N, nightrider side to move, with at least two
// moves that keep the draw in the ending (no capture of the queen) and one
// that loses: up to wanted of them, spread over the table, as indexes for
// set_up_table_index.
std::vector<uint64_t> draws_with_choice_and_a_losing_move(size_t wanted) {
    std::vector<uint64_t> found;
    const int number = tb_layout_by_name("KQvKN");
    if (number < 0) return found;
    if (tb_tables[number].state != table_loaded) return found;
    const TableLayout &layout = tb_layouts[number];
    const uint64_t step = layout.size / (4 * wanted) + 1;
    for (uint64_t index = 0; index < layout.size && found.size() < wanted; index += step) {
        for (uint64_t k = index; k < layout.size && k < index + step; ++k) {
            TbPosition position{};
            if (tb_tables[number].values[k] != tb_draw || !tb_decode(layout, k, &position) ||
                position.side != black)
                continue;
            clear_position();
            for (int i = 0; i < position.men; ++i)
                place_piece(square_of(position.square[i] % 8, position.square[i] / 8),
                            position.piece[i]);
            finish_position(black);
            mark_moved({e1, e8});
            MoveList legal;
            const int count = legal_moves(legal);
            int drawing = 0, losing = 0;
            for (int i = 0; i < count; ++i) {
                int dtm = 0;
                if (!value_after(legal[i], &dtm)) continue;
                drawing += dtm == 0 && legal[i].captured == empty;
                losing += dtm > 0; // the queen's side mates after it
            }
            if (drawing >= 2 && losing >= 1) {
                found.push_back(k);
                break;
            }
        }
    }
    return found;
}

void set_up_table_index(const char *ending, uint64_t index) {
    const int number = tb_layout_by_name(ending);
    TbPosition position{};
    ASSERT_TRUE(tb_decode(tb_layouts[number], index, &position));
    new_game();
    clear_position();
    for (int i = 0; i < position.men; ++i)
        place_piece(square_of(position.square[i] % 8, position.square[i] / 8), position.piece[i]);
    finish_position(position.side);
    mark_moved({e1, e8});
}

// The thinking lines a think writes in xboard mode, and its move.
Move think_posting(std::string *lines) {
    post_thinking = true;
    xboard_mode = true;
    testing::internal::CaptureStdout();
    const Move move = engine_move();
    *lines = testing::internal::GetCapturedStdout();
    post_thinking = false;
    xboard_mode = false;
    return move;
}

} // namespace

// At the root of a table draw with a choice, the engine searches among the
// moves that keep the draw, and plays the move of its last line: its lines
// are the search's (several depths), show the draw's score 0 and name the
// table's verdict, and the move never loses.
TEST_F(TablesInPlay, ADrawnRootIsSearchedAmongTheMovesThatKeepTheDraw) {
    const std::vector<uint64_t> draws = draws_with_choice_and_a_losing_move(3);
    ASSERT_EQ(draws.size(), 3u);
    for (uint64_t index : draws) {
        reset_search();
        set_up_table_index("KQvKN", index);
        quiet_quick_play();
        // a fifth of a second a move: depth 4 even on a loaded machine
        engine_clock = 1200;
        std::string lines;
        const Move move = think_posting(&lines);
        const std::string what = "index " + std::to_string(index) + ": " + text_of(move);
        int dtm = 1;
        ASSERT_TRUE(value_after(move, &dtm)) << what;
        EXPECT_EQ(dtm, 0) << what << "\n" << lines;
        EXPECT_TRUE(same_move(move, last_line_move)) << what;
        EXPECT_EQ(last_think_score, 0) << what;
        // the search's lines, from depth 3 on, each with the table's verdict
        EXPECT_EQ(lines.rfind("3 0 ", 0), 0u) << lines;
        EXPECT_NE(lines.find("\n4 0 "), std::string::npos) << lines;
        EXPECT_EQ(count_occurrences(lines, " (Table: draw)\n"), count_occurrences(lines, "\n"))
            << lines;
    }
}

// A win whose quickest mate comes just before the fifty-move count runs out
// is played from the table at once; one ply later on the count the mate
// would come after it: the engine then searches among the moves that keep
// a win or a draw, and says so.
TEST_F(TablesInPlay, AWinNearTheEndOfTheFiftyMoveCount) {
    const int longest = set_up_longest_mate("KQvK");
    ASSERT_GT(longest, 2);
    for (int count : {100 - longest, 101 - longest}) {
        reset_search();
        ASSERT_EQ(set_up_longest_mate("KQvK"), longest);
        fifty_count = count;
        quiet_quick_play();
        engine_clock = 300;
        std::string lines;
        const Move move = think_posting(&lines);
        const std::string what =
            "count " + std::to_string(count) + ": " + text_of(move) + "\n" + lines;
        int dtm = 0;
        ASSERT_TRUE(value_after(move, &dtm)) << what;
        MoveList legal;
        const int legal_count = legal_moves(legal);
        if (count + longest <= 100) {
            // the quickest mate, from the tables alone
            EXPECT_EQ(dtm, -(longest - 1)) << what;
            EXPECT_LE(node_count, legal_count) << what;
            const std::string note =
                " (Table: win, mate in " + std::to_string(longest) + " plies)\n";
            EXPECT_NE(lines.find(note), std::string::npos) << what;
        } else {
            // a move that keeps the win (or at least the draw), found by search
            EXPECT_LE(dtm, 0) << what;
            EXPECT_GT(node_count, legal_count) << what;
            EXPECT_EQ(lines.rfind("3 ", 0), 0u) << what;
            EXPECT_NE(lines.find(", beyond the fifty-move count)\n"), std::string::npos) << what;
        }
    }
}

namespace {

// Drawn positions of K+R v K+N, rook side to move, in which the rook can take
// the nightrider and be taken back (a trade into bare kings, which keeps the
// draw) and some move that keeps the draw keeps both pieces: up to wanted of
// them, spread over the table.
std::vector<uint64_t> rook_draws_with_a_trade(size_t wanted) {
    std::vector<uint64_t> found;
    const int number = tb_layout_by_name("KRvKN");
    const TableLayout &layout = tb_layouts[number];
    const uint64_t step = layout.size / (8 * wanted) + 1;
    for (uint64_t k = 0; k < layout.size && found.size() < wanted; ++k) {
        TbPosition position{};
        if (tb_tables[number].values[k] != tb_draw || !tb_decode(layout, k, &position) ||
            position.side != white)
            continue;
        set_up_table_index("KRvKN", k);
        MoveList legal;
        const int count = legal_moves(legal);
        bool trade = false, keeping = false;
        for (int i = 0; i < count; ++i) {
            int dtm = 1;
            if (!value_after(legal[i], &dtm) || dtm != 0) continue;
            if (legal[i].captured != empty) {
                // the rook takes: the nightrider's king takes back
                MoveList one;
                one[0] = legal[i];
                const HashKey key = position_key;
                const int ep = ep_square;
                make_move(one, 0);
                MoveList replies;
                const int reply_count = legal_moves(replies);
                for (int j = 0; j < reply_count; ++j)
                    trade = trade || replies[j].captured != empty;
                unmake_move(one, 0);
                position_key = key;
                ep_square = ep;
            } else {
                keeping = true;
            }
        }
        if (trade && keeping) {
            found.push_back(k);
            k += step;
        }
    }
    return found;
}

} // namespace

// The rook side of a drawn K+R v K+N, which the evaluation counts as worse
// off (a nightrider is worth more than a rook), keeps its rook on the board
// rather than trading it for the nightrider into a dead draw: the draw is
// kept either way, and only the pieces on the board leave the other side
// something to get wrong.
TEST_F(TablesInPlay, TheRookSideOfADrawKeepsItsChancesRatherThanTrade) {
    const int number = tb_layout_by_name("KRvKN");
    ASSERT_GE(number, 0);
    TableFigures figures{};
    ASSERT_TRUE(tb_generate(number, 4, &figures)); // into memory, beside the tests' tables
    const std::vector<uint64_t> draws = rook_draws_with_a_trade(3);
    ASSERT_EQ(draws.size(), 3u);
    for (uint64_t index : draws) {
        reset_search();
        set_up_table_index("KRvKN", index);
        quiet_quick_play();
        engine_clock = 300;
        std::string lines;
        const Move move = think_posting(&lines);
        const std::string what =
            "index " + std::to_string(index) + ": " + text_of(move) + "\n" + lines;
        int dtm = 1;
        ASSERT_TRUE(value_after(move, &dtm)) << what;
        EXPECT_EQ(dtm, 0) << what;
        EXPECT_EQ(move.captured, empty) << what;
        EXPECT_NE(lines.find(" (Table: draw)\n"), std::string::npos) << what;
    }
    // the generated table leaves with the others
    ASSERT_TRUE(use_no_tables());
}
