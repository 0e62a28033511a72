// Dead positions and the men count: the library's reading of the piece sets
// against the referee's square-by-square reading of the board.
#include <gtest/gtest.h>

#include <string>

#include "position/endings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/moves.h"
#include "support/outcome.h"
#include "support/setup.h"

namespace {

struct DeadCase {
    const char *placement; // FEN piece placement, white to move
    int men;
    bool dead;
};

const DeadCase dead_cases[] = {
    {"4k3/8/8/8/8/8/8/4K3", 2, true},      // bare kings
    {"4k3/8/8/8/8/8/8/2B1K3", 3, true},    // K+B v K
    {"4k3/8/8/8/8/8/8/1N2K3", 3, true},    // K+N v K: no mate exists
    {"1n2k3/8/8/8/8/8/8/4K3", 3, true},    // the same for black
    {"3bk3/8/8/8/8/8/8/2B1K3", 4, true},   // bishops on c1 and d8: both dark
    {"5bk1/8/8/8/8/8/8/B3K3", 4, true},    // a1 and f8: both dark
    {"4k3/8/8/8/8/8/1B6/B3K3", 4, true},   // two bishops of one side, one colour
    {"2b1k3/8/8/8/8/8/8/2B1K3", 4, false}, // c1 dark, c8 light: mates exist
    {"4k3/8/8/8/8/8/8/1BB1K3", 4, false},  // the bishop pair
    {"1n2k3/8/8/8/8/8/8/1N2K3", 4, false}, // K+N v K+N: mates exist
    {"4k3/8/8/8/8/8/8/NN2K3", 4, false},   // two nightriders
    {"4k3/8/8/8/8/8/8/1NB1K3", 4, false},  // nightrider and bishop
    {"2b1k3/8/8/8/8/8/8/1N2K3", 4, false}, // nightrider against bishop
    {"4k3/8/8/8/8/8/4P3/4K3", 3, false},   // a pawn can promote
    {"4k3/8/8/8/8/8/8/R3K3", 3, false},    // a rook mates
    {"4k3/8/8/8/8/8/8/3QK3", 3, false},    // a queen mates
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 32, false},
};

} // namespace

TEST(DeadPosition, LibraryAndRefereeAgree) {
    for (const DeadCase &c : dead_cases) {
        ASSERT_TRUE(set_position(c.placement, white)) << c.placement;
        EXPECT_EQ(men_on_board(), c.men) << c.placement;
        EXPECT_EQ(is_dead_position(), c.dead) << c.placement;
        EXPECT_EQ(dead_position(), c.dead) << c.placement;
        EXPECT_EQ(position_outcome() == outcome_dead_position, c.dead) << c.placement;
    }
}

// The piece sets that make and unmake keep say it along a line: a capture
// that leaves K+N v K makes the position dead, and taking it back makes it
// live again; a promotion counts the new piece.
TEST(DeadPosition, FollowsCapturesAndPromotions) {
    // the nightrider on b3 takes the rook on d4 with one leap
    ASSERT_TRUE(set_position("4k3/8/8/8/3r4/1N6/8/4K3", white));
    EXPECT_FALSE(is_dead_position());
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    int capture = -1;
    for (int i = 0; i < count; ++i)
        if (list[i].from == b3 && list[i].to == d4) capture = i;
    ASSERT_GE(capture, 0);
    const HashKey key = position_key;
    const int ep = ep_square;
    make_move(list, capture);
    EXPECT_TRUE(is_dead_position());
    EXPECT_EQ(men_on_board(), 3);
    unmake_move(list, capture);
    position_key = key;
    ep_square = ep;
    EXPECT_FALSE(is_dead_position());
    EXPECT_EQ(men_on_board(), 4);

    // a pawn that becomes a bishop leaves K+B v K; one that becomes a
    // nightrider leaves K+N v K; a queen leaves a won ending
    for (const char *promotion : {"a7a8b", "a7a8n", "a7a8q"}) {
        ASSERT_TRUE(set_position("8/P3k3/8/8/8/8/8/4K3", white));
        ASSERT_TRUE(play_game_move(promotion)) << promotion;
        EXPECT_EQ(is_dead_position(), promotion[4] != 'q') << promotion;
        EXPECT_EQ(dead_position(), promotion[4] != 'q') << promotion;
        EXPECT_EQ(men_on_board(), 3);
    }
}
