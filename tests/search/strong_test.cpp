// The strong search (-search strong): mates at their exact distance, the
// game ends at the root as the design's search sees them, the exchange
// evaluation along nightrider lines, and the switches of its methods.
#include <gtest/gtest.h>

#include <string>

#include "position/keys.h"
#include "search/shared.h"
#include "search/strong.h"
#include "search/strong_see.h"
#include "search_support.h"
#include "support/tables.h"
#include "tablebase/tablebase.h"

namespace {

class StrongSearch : public testing::Test {
  protected:
    void SetUp() override {
        reset_search();
        search_choice = search_strong;
        strong_without = strong_default_without;
    }
    void TearDown() override {
        search_choice = search_design;
        strong_without = strong_default_without;
        tables_enabled = true;
        post_thinking = false;
    }
};

// Positions of the tests' tables whose side to move mates in 3 to 9 plies,
// searched with the tables off: the score is that mate's, and the move keeps
// it (the table says the reply is mated one ply sooner). The selective search
// sees a short mate later than a full-width one (reverse futility trusts the
// static evaluation a few plies from the leaves), so the depth has room:
// twelve plies beyond the mate, or three in the zugzwangs named below.
TEST_F(StrongSearch, MatesAtTheDistanceTheTablesGive) {
    ASSERT_TRUE(use_test_tables());
    struct Case {
        const char *ending;
        int plies;
        double from;
        int beyond = 12; // plies searched beyond the mate
    };
    const Case cases[] = {
        {"KQvKN", 3, 0.2},
        {"KQvKN", 5, 0.5},
        {"KQvKN", 7, 0.3},
        {"KQvKN", 9, 0.6},
        {"KRvK", 5, 0.4},
        {"KRvK", 9, 0.7},
        {"KNNvK", 7, 0.5},
        {"KNNvK", 9, 0.2},
        {"KQvKN", 3, 0.7},
        {"KQvKN", 9, 0.1},
        // 8/8/8/8/8/8/1K6/3knQ2 w: 1. Kc3! puts the pinned nightrider's side
        // in zugzwang (1... Kc1 2. Qxe1 mate); a null move there passed and
        // hid the mate until depth 11
        {"KQvKN", 3, 0.7, 3},
        // 8/8/8/8/2Q5/k1n5/8/1K6 w: 1. Kc2! (1... Na4 2. Qb3 mate); reverse
        // futility stood on the static score after it until depth 8
        {"KQvKN", 3, 0.2, 3},
    };
    for (const Case &c : cases) {
        tables_enabled = true;
        ASSERT_EQ(set_up_mate_in(c.ending, c.plies, c.from), c.plies) << c.ending << " " << c.plies;
        tables_enabled = false;
        post_thinking = false;
        clear_hash_table();
        const Move move = search_fixed_depth(c.plies + c.beyond);
        ASSERT_NE(move.from, 0) << c.ending << " " << c.plies;
        EXPECT_EQ(root_score, mate_value - (c.plies + 1))
            << c.ending << " " << c.plies << " " << c.from << " depth " << c.plies + c.beyond;
        // the move played keeps the mate: the reply is mated in plies - 1
        tables_enabled = true;
        MoveList list;
        list[0] = move;
        make_move(list, 0);
        int reply = 0;
        ASSERT_TRUE(tablebase_probe(&reply)) << c.ending << " " << text_of(move);
        EXPECT_EQ(reply, -(c.plies - 1)) << c.ending << " " << c.plies << " " << text_of(move);
    }
}

// Game ends at the root: the same result and no move as the design's root.
TEST_F(StrongSearch, GameOverAtTheRootAsTheDesignSeesIt) {
    struct Case {
        const char *placement;
        int side;
        int fifty;
        int result;
        bool moves;
    };
    const Case cases[] = {
        {"7k/5Q2/6K1/8/8/8/8/8", black, 0, result_stalemate, false},    // stalemate
        {"7k/6Q1/6K1/8/8/8/8/8", black, 0, result_white_mates, false},  // checkmated
        {"7k/8/6K1/8/8/8/8/R7", white, 101, result_fifty_moves, false}, // past fifty moves
        {"7k/8/6K1/8/8/8/8/R7", white, 100, result_white_mates, true},  // mate in one still
        {"7k/8/6K1/8/8/8/8/8", white, 0, result_insufficient_material, false},
    };
    for (const Case &c : cases) {
        for (const int choice : {search_design, search_strong}) {
            reset_search();
            search_choice = choice;
            ASSERT_TRUE(set_position(c.placement, c.side)) << c.placement;
            fifty_count = c.fifty;
            const Move move = search_fixed_depth(4);
            EXPECT_EQ(game_result, c.result) << c.placement << " search " << choice;
            EXPECT_EQ(move.from != 0, c.moves) << c.placement << " search " << choice;
        }
    }
}

// A king alone can at best draw: its side's static score is never above 0,
// the other side's never below, whatever the fitted terms make of a pawn
// about to fall (weights fitted to more data once scored the first position
// 21 for the bare king, and the engine played 1. Kd1 instead of taking the
// pawn into the dead draw at once).
TEST_F(StrongSearch, AKingAloneIsNeverBetterThanADraw) {
    const char *placements[] = {
        "k7/8/8/8/8/8/3p4/3K4", // the pawn blocked and lost
        "k7/8/8/8/8/8/2Kp4/8",  // attacked from beside
        "8/8/8/8/8/8/2kp4/K7",  // defended
        "k7/8/8/8/8/3K4/3b4/8", // a bishop, no mate either
    };
    for (const char *placement : placements)
        for (const int side : {white, black}) {
            ASSERT_TRUE(set_position(placement, side)) << placement;
            const int score = strong_static_eval();
            // the white king stands alone: white's view at most 0
            EXPECT_LE(side == white ? score : -score, 0) << placement << " side " << side;
        }
}

// A position that has stood on the board twice before is a draw at the root
// in both searches.
TEST_F(StrongSearch, ThreefoldRepetitionAtTheRoot) {
    for (const int choice : {search_design, search_strong}) {
        reset_search();
        search_choice = choice;
        ASSERT_TRUE(
            play_game_moves({"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"}));
        const Move move = search_fixed_depth(5);
        EXPECT_EQ(move.from, 0) << choice;
        EXPECT_EQ(game_result, result_repetition) << choice;
    }
}

// The exchange on one square, nightrider lines and x-rays included.
TEST_F(StrongSearch, ExchangeEvaluationAlongNightriderLines) {
    struct Case {
        const char *placement;
        const char *move;
        int wins_at_least; // see_ge holds here and fails one centipawn above
    };
    const Case cases[] = {
        // a nightrider takes a loose pawn
        {"7k/8/8/8/8/8/2p5/N6K", "a1c2", 100},
        // ... a pawn defended by a pawn: the nightrider is lost
        {"7k/8/8/8/8/3p4/2p5/N6K", "a1c2", 100 - 660},
        // a rook takes a pawn a nightrider defends from a2 over c3
        {"7k/8/8/8/4p3/8/n7/4R2K", "e1e4", 100 - 500},
        // ... a piece on c3 blocks that line: the pawn is free
        {"7k/8/8/8/4p3/2P5/n7/4R2K", "e1e4", 100},
        // the nightrider on c3 takes a rook the d5 pawn defends; the one on
        // a2 behind it retakes through c3 once that square is empty
        {"7k/8/8/3p4/4r3/2N5/N7/7K", "c3e4", 500 - 660 + 100},
        // ... without the second nightrider the first is simply lost
        {"7k/8/8/3p4/4r3/2N5/8/7K", "c3e4", 500 - 660},
        // a rook takes a pawn the e8 rook defends; the queen behind it on
        // the file takes back once the rook has left e2
        {"4r2k/8/8/4p3/8/8/4R3/4Q2K", "e2e5", 100 - 500 + 500},
        // ... with the queen off the file the rook is lost
        {"4r2k/8/8/4p3/8/8/4R3/3Q3K", "e2e5", 100 - 500},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(set_position(c.placement, white)) << c.placement;
        MoveList list;
        ASSERT_TRUE(text_to_move(c.move, &list[0])) << c.placement << " " << c.move;
        EXPECT_TRUE(see_ge(list[0], c.wins_at_least)) << c.placement;
        EXPECT_FALSE(see_ge(list[0], c.wins_at_least + 1)) << c.placement;
        EXPECT_TRUE(position_is_ok()) << c.placement;
    }
}

// Every method can be switched off by its name and on again, a list at a
// time, the lists in their turn; an unknown name is refused and leaves the
// switches as they were.
TEST_F(StrongSearch, MethodsSwitchedOffAndOnByName) {
    const char *bad = nullptr;
    int bad_length = 0;
    ASSERT_TRUE(parse_strong_without("lmr,nmp", &bad, &bad_length));
    EXPECT_EQ(strong_without, strong_default_without | method_lmr | method_nmp);
    EXPECT_FALSE(strong_uses(method_lmr));
    EXPECT_TRUE(strong_uses(method_asp));
    EXPECT_FALSE(parse_strong_without("asp,nothing,rfp", &bad, &bad_length));
    EXPECT_EQ(std::string(bad, bad_length), "nothing");
    EXPECT_FALSE(parse_strong_with("lmr,nothing", &bad, &bad_length));
    EXPECT_EQ(std::string(bad, bad_length), "nothing");
    EXPECT_EQ(strong_without, strong_default_without | method_lmr | method_nmp);
    ASSERT_TRUE(parse_strong_with("iir,lmr", &bad, &bad_length));
    EXPECT_EQ(strong_without, (strong_default_without & ~method_iir) | method_nmp);
    EXPECT_TRUE(strong_uses(method_iir));
    EXPECT_TRUE(strong_uses(method_lmr));
    uint32_t all = 0;
    for (int i = 0; i < strong_method_count; ++i) {
        strong_without = 0;
        ASSERT_TRUE(parse_strong_without(strong_method_names[i].name, &bad, &bad_length));
        EXPECT_EQ(strong_without, strong_method_names[i].bit) << strong_method_names[i].name;
        ASSERT_TRUE(parse_strong_with(strong_method_names[i].name, &bad, &bad_length));
        EXPECT_EQ(strong_without, 0u) << strong_method_names[i].name;
        EXPECT_EQ(all & strong_method_names[i].bit, 0u) << "two names share a bit";
        all |= strong_method_names[i].bit;
    }
    // with every method off the search still finds a mate in one
    strong_without = all;
    ASSERT_TRUE(set_position("7k/8/6K1/8/8/8/8/R7", white));
    EXPECT_EQ(text_of(search_fixed_depth(4)), "a1a8");
    EXPECT_EQ(root_score, mate_value - 2);
    EXPECT_EQ(game_result, result_white_mates);
}

// The singular extension searches the table's move a ply deeper where no
// other move comes near it: deep enough for it to act, the same search with
// it counts more nodes and still plays a legal move, and the position is
// left as it was.
TEST_F(StrongSearch, SingularExtensionGrowsTheTree) {
    int64_t nodes[2] = {0, 0};
    for (const bool with : {false, true}) {
        reset_search();
        strong_without = with ? strong_default_without : strong_default_without | method_singular;
        ASSERT_TRUE(set_position("r3k2r/ppp2ppp/2n1b3/3q4/3P4/2N1B3/PP3PPP/R2QK2R", white));
        clear_hash_table();
        strong_clear_history();
        const HashKey key = position_key;
        const Move move = search_fixed_depth(11);
        EXPECT_NE(move.from, 0) << with;
        EXPECT_TRUE(same_key(position_key, key));
        nodes[with ? 1 : 0] = node_count;
    }
    EXPECT_GT(nodes[1], nodes[0]);
}

// Iterations beyond the design's 30 when no "sd" holds them; a middlegame
// position searched to depth 34 leaves the position as it was.
TEST_F(StrongSearch, DeeperThanTheDesignsThirtyIterations) {
    ASSERT_TRUE(set_position("3r2k1/5ppp/8/8/8/8/5PPP/3R2K1", white));
    const HashKey key = position_key;
    const Move move = search_fixed_depth(34);
    EXPECT_NE(move.from, 0);
    EXPECT_EQ(iteration_depth, 34);
    EXPECT_TRUE(same_key(position_key, key));
    EXPECT_TRUE(position_is_ok());
    EXPECT_EQ(ply, 0);
}

} // namespace

namespace {

// The strong search's allotment (time_for_move is its hard limit): never
// more than half the clock, all of a fixed time per move but its margin,
// and with an increment at least the increment's share once the clock is
// low; at the console, with no clock reported, the control's share.
TEST_F(StrongSearch, TimeAllotmentStaysInsideTheClock) {
    struct Case {
        bool xboard;
        int moves_per_control;
        int base; // centiseconds
        int clock;
        int increment;
        int fixed; // "st", centiseconds
        int at_least;
        int at_most;
    };
    const Case cases[] = {
        {true, 0, 100, 100, 1, 0, 1, 50},         // 1 s + 0.01 s, at the start
        {true, 0, 100, 8, 1, 0, 1, 4},            // ... nearly out of time
        {true, 0, 100, 3, 1, 0, 1, 1},            // ... out of time: the least there is
        {true, 0, 1000, 1000, 10, 0, 50, 500},    // 10 s + 0.1 s
        {true, 40, 6000, 6000, 0, 0, 300, 3000},  // 40 moves in a minute
        {true, 40, 6000, 200, 0, 0, 1, 100},      // ... two seconds left
        {true, 0, 6000, 6000, 0, 100, 90, 90},    // st 1
        {false, 30, 60000, 0, 0, 0, 4000, 30000}, // the console's default control
    };
    for (const Case &c : cases) {
        xboard_mode = c.xboard;
        moves_per_control = c.moves_per_control;
        base_time = c.base;
        engine_clock = c.clock;
        opponent_clock = c.clock;
        time_increment = c.increment;
        move_time = c.fixed;
        strong_allocate_time();
        EXPECT_GE(time_for_move, c.at_least) << c.clock << " " << c.increment << " " << c.fixed;
        EXPECT_LE(time_for_move, c.at_most) << c.clock << " " << c.increment << " " << c.fixed;
        EXPECT_FALSE(may_extend_time);
    }
    xboard_mode = false;
    move_time = 0;
    engine_clock = opponent_clock = 0;
    time_increment = 0;
    moves_per_control = 30;
    base_time = 60000;
}

} // namespace
