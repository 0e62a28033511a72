// Colour symmetry: a position and its colour mirror (ranks reversed, colours
// swapped, the other side to move) are worth the same to the side to move in
// every evaluator.
#include <gtest/gtest.h>

#include <vector>

#include "eval/eval.h"
#include "position/position.h"
#include "support/setup.h"

namespace {

struct SymmetryCase {
    const char *placement;
    int side;
    std::vector<int> moved;
    int white_castled;
    int black_castled;
};

const SymmetryCase cases[] = {
    // development: queen out early, blocked centre, unmoved minor pieces
    {"rnb1kbnr/pppp1ppp/8/4p3/4P2q/3B4/PPPP1PPP/RNBQK1NR", white, {e2, e4, e7, e5, d8, h4}, 0, 0},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R", black, {g1, f3, f1, c4}, 0, 0},
    // castled kings on the same wing, a fianchetto, a king that moved
    {"r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R",
     white,
     {e8, h8, e1},
     0,
     castle_black_short},
    // opposite wings: storms and open files
    {"2kr3r/ppp2ppp/2n5/3q4/6P1/5N2/PPP2P1P/R2Q1RK1",
     white,
     {e1, h1, e8, a8},
     castle_white_short,
     castle_black_long},
    {"1k1r3r/pp3p2/2p3pp/8/4P3/1P6/P1P3PP/2KR3R", black, {e1, a1, e8, a8}, castle_white_long, 0},
    // kings on the edge files: guard files as shelter, storm and open side files
    {"k7/pp6/8/8/8/8/6PP/7K", white, {}, 0, 0},
    {"7k/1p4pp/p7/8/8/8/PP6/K7", black, {e1, e8}, 0, 0},
    // rooks on the seventh, open and half-open files
    {"6k1/1R3ppp/8/8/8/8/r4PPP/6K1", white, {}, 0, 0},
    {"3r2k1/5ppp/8/3p4/8/8/3R1PPP/3R2K1", black, {}, 0, 0},
    // pawn structures: isolated, doubled, backward, exposed
    {"4k3/pp3p1p/2p5/2p5/8/P1P5/1P3PPP/4K3", white, {}, 0, 0},
    {"4k3/p1p2ppp/1p6/8/3P4/2P5/PP4PP/4K3", black, {}, 0, 0},
    // passed pawns, a black pawn behind a white one, far advanced pawns
    {"8/5k2/1P6/8/3p4/8/5K2/8", white, {}, 0, 0},
    {"8/2P2k2/8/4P3/8/4p3/1p3K2/8", black, {}, 0, 0},
    // nightriders and bishops only
    {"2n1k3/8/4b3/8/2N5/6B1/8/4K3", white, {}, 0, 0},
    // promoted pieces: two queens
    {"3qk3/8/8/8/8/8/8/Q2QK3", black, {}, 0, 0},
};

TEST(EvalSymmetry, MirrorKeepsTheValue) {
    for (const SymmetryCase &c : cases) {
        ASSERT_TRUE(set_position(c.placement, c.side)) << c.placement;
        for (int square : c.moved)
            ++square_move_count[square];
        white_castled = c.white_castled;
        black_castled = c.black_castled;
        refresh_key();
        const int values[4] = {evaluate_opening(), evaluate_middlegame(), evaluate_endgame(),
                               evaluate()};
        mirror_position();
        EXPECT_EQ(evaluate_opening(), values[0]) << c.placement;
        EXPECT_EQ(evaluate_middlegame(), values[1]) << c.placement;
        EXPECT_EQ(evaluate_endgame(), values[2]) << c.placement;
        EXPECT_EQ(evaluate(), values[3]) << c.placement;
    }
}

} // namespace
