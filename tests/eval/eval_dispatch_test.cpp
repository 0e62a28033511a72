// The phase choice, the start position, and positions reached by real moves
// (captured slots, promotions).
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/position.h"
#include "support/setup.h"

namespace {

// Index of the generated move from `from` to `to` (promoting to `promoted`),
// or -1.
int find_move(MoveList list, int count, int from, int to, int promoted = 0) {
    for (int i = 0; i < count; ++i)
        if (list[i].from == from && list[i].to == to && list[i].promoted == promoted) return i;
    return -1;
}

TEST(EvalDispatch, StartPositionIsLevel) {
    init_hash_keys();
    new_game();
    for (int side : {white, black}) {
        side_to_move = side;
        EXPECT_EQ(evaluate_opening(), 0);
        EXPECT_EQ(evaluate_middlegame(), 0);
        EXPECT_EQ(evaluate_endgame(), 0);
        EXPECT_EQ(evaluate(), 0);
    }
}

TEST(EvalDispatch, PhaseFollowsNonPawnCount) {
    // three different values, so the choice is visible
    ASSERT_TRUE(set_position("4k3/8/8/4P3/4K3/8/8/8", white));
    const int opening = evaluate_opening();
    const int middlegame = evaluate_middlegame();
    const int endgame = evaluate_endgame();
    ASSERT_NE(opening, middlegame);
    ASSERT_NE(middlegame, endgame);
    ASSERT_NE(opening, endgame);
    const struct {
        int count;
        int expected;
    } cases[] = {{14, opening},   {12, opening}, {11, middlegame},
                 {5, middlegame}, {4, endgame},  {0, endgame}};
    for (const auto &c : cases) {
        non_pawn_count = c.count;
        EXPECT_EQ(evaluate(), c.expected) << "non_pawn_count " << c.count;
    }
}

// After a capture inside the search the captured piece's slot holds 0; the
// value is the same as that of the resulting position set up afresh.
TEST(EvalDispatch, CapturedSlotCountsNothing) {
    ASSERT_TRUE(set_position("r6k/8/8/3p4/4P3/8/8/R6K", white));
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const int capture = find_move(list, count, e4, d5);
    ASSERT_GE(capture, 0);
    make_move(list, capture);
    bool hole = false;
    for (int i = 1; i <= piece_count; ++i)
        hole = hole || piece_list[i] == 0;
    ASSERT_TRUE(hole);
    const int values[3] = {evaluate_opening(), evaluate_middlegame(), evaluate_endgame()};

    ASSERT_TRUE(set_position("r6k/8/8/3P4/8/8/8/R6K", black));
    mark_moved({e4, d5});
    EXPECT_EQ(evaluate_opening(), values[0]);
    EXPECT_EQ(evaluate_middlegame(), values[1]);
    EXPECT_EQ(evaluate_endgame(), values[2]);
}

// A promotion does not raise the phase counter: the endgame evaluator stays
// in charge and counts the new queen. White: queen 900, king a1 -5; black
// king h8 -5; black to move.
TEST(EvalDispatch, PromotionKeepsTheEndgame) {
    ASSERT_TRUE(set_position("7k/P7/8/8/8/8/8/K7", white));
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    const int promotion = find_move(list, count, a7, a8, white_queen);
    ASSERT_GE(promotion, 0);
    make_move(list, promotion);
    EXPECT_EQ(non_pawn_count, 0);
    EXPECT_EQ(evaluate(), evaluate_endgame());
    EXPECT_EQ(evaluate(), -900);
}

// The set-up helper itself: mirroring twice gives the position back, and a
// malformed placement is refused.
TEST(EvalDispatch, SetupHelper) {
    ASSERT_TRUE(set_position("r3k2r/1pp2ppp/8/3Pp3/8/8/PP3PPP/R3K2R", black));
    mark_moved({e1, a8});
    white_castled = castle_white_short;
    int before[board_size];
    for (int s = 0; s < board_size; ++s)
        before[s] = board[s];
    const HashKey key = position_key;
    mirror_position();
    EXPECT_EQ(board[e8], black_king);
    EXPECT_EQ(board[d4], black_pawn);
    EXPECT_EQ(square_move_count[e8], 1);
    EXPECT_EQ(square_move_count[a1], 1);
    EXPECT_EQ(black_castled, castle_black_short);
    EXPECT_EQ(side_to_move, white);
    mirror_position();
    for (int s = 0; s < board_size; ++s)
        EXPECT_EQ(board[s], before[s]) << s;
    EXPECT_TRUE(same_key(position_key, key));
    EXPECT_TRUE(position_is_ok());

    EXPECT_FALSE(set_position("8/8/8/8/8/8/8", white));
    EXPECT_FALSE(set_position("9/8/8/8/8/8/8/8", white));
    EXPECT_FALSE(set_position("8/8/8/8/8/8/8/7X", white));
    EXPECT_FALSE(set_position("8/8/8/8/8/8/8/8/8", white));
    EXPECT_EQ(board[e1], empty);
}

} // namespace
