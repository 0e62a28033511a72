// Counting the legal moves of a position without playing them (perft's last
// ply) against counting them by making every move: at every node of the
// reference trees and in small positions built around the hard cases.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position/keys.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/moves.h"
#include "support/perft_rows.h"
#include "support/setup.h"

namespace {

bool is_leap_step(int step) {
    const int length = step < 0 ? -step : step;
    return length == 10 || length == 14 || length == 23 || length == 25;
}

int pseudo_legal_count() {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    return count;
}

// The square of a bit of piece_sets.
int square_of_bit(int bit) {
    return square_of(bit & 7, bit >> 3);
}

} // namespace

// Every node down to two plies below every reference row. The kinds of node the
// shortcut treats apart must all occur, so that each branch is compared
// (double check is too rare this shallow: the positions below have one).
TEST(LeafCount, AgreesWithMakingEveryMoveInTheReferenceTrees) {
    init_hash_keys();
    const std::vector<PerftRow> rows = read_perft_rows();
    ASSERT_GE(rows.size(), 50u);
    int64_t nodes = 0, in_check = 0, double_check = 0, pinned = 0, leap_pinned = 0, en_passant = 0,
            castling = 0, king_refused = 0;
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(set_up_perft_row(row)) << row.moves;
        walk_tree(2, [&] {
            if (testing::Test::HasFailure()) return; // one report, not one per node
            const int fast = legal_move_count();
            const int made = legal_move_count_by_making();
            EXPECT_EQ(fast, made) << "below " << row.moves;
            ++nodes;
            const int own = side_to_move;
            const int king = own == white ? white_king_square : black_king_square;
            int checker = 0;
            const int checkers = count_attackers(king, own ^ 1, &checker);
            EXPECT_EQ(checkers > 0, is_attacked(king, own ^ 1) != 0) << "below " << row.moves;
            if (checkers > 0) {
                ++in_check;
                EXPECT_EQ((board[checker] & 1), own ^ 1) << "below " << row.moves;
            }
            if (checkers == 2) ++double_check;
            const uint64_t pins = pinned_pieces(own);
            if (pins != 0) ++pinned;
            for (uint64_t p = pins; p != 0; p &= p - 1)
                if (is_leap_step(line_step(king, square_of_bit(std::countr_zero(p))))) {
                    ++leap_pinned;
                    break;
                }
            MoveList list;
            int count = 0;
            generate_moves(list, &count);
            for (int i = 0; i < count; ++i) {
                if (list[i].ep != 0) ++en_passant;
                if (list[i].castle != castle_none) ++castling;
                if (list[i].from == king && list[i].castle == castle_none) {
                    const int code = board[king];
                    board[king] = empty;
                    if (is_attacked(list[i].to, own ^ 1)) ++king_refused;
                    board[king] = code;
                }
            }
        });
        ASSERT_TRUE(position_is_ok());
    }
    EXPECT_GT(nodes, 50000);
    EXPECT_GT(in_check, 0);
    EXPECT_GT(pinned, 0);
    EXPECT_GT(leap_pinned, 0);
    EXPECT_GT(en_passant, 0);
    EXPECT_GT(castling, 0);
    EXPECT_GT(king_refused, 0);
    std::printf("%lld nodes: %lld in check (%lld twice), %lld with a pin (%lld on a nightrider "
                "line), %lld en "
                "passant and %lld castling moves, %lld king steps into attack\n",
                static_cast<long long>(nodes), static_cast<long long>(in_check),
                static_cast<long long>(double_check), static_cast<long long>(pinned),
                static_cast<long long>(leap_pinned), static_cast<long long>(en_passant),
                static_cast<long long>(castling), static_cast<long long>(king_refused));
}

// Positions where some pseudo-legal moves are illegal for a reason the
// shortcut must see: the count without making equals the count by making,
// and both are below the generator's count.
TEST(LeafCount, HardCasesAgreeWithMaking) {
    struct Case {
        const char *placement;
        int side;
        const char *move; // played first as a game move, or nullptr
        const char *what;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/n7/2N5/4K3", white, nullptr, "nightrider pinned on a leap line"},
        {"7k/8/8/8/6n1/8/2N5/K7", white, nullptr, "pinned nightrider moving along its line"},
        {"7k/8/8/8/1b6/8/3B4/4K3", white, nullptr, "bishop pinned on a diagonal"},
        {"7k/2p5/8/KP5r/8/8/8/8", black, "c7c5", "en passant uncovering a rank"},
        {"4k3/2n5/8/8/8/8/8/4K2R", white, nullptr, "castling across a nightrider's line"},
        {"4k3/8/8/8/8/n7/8/2R1K3", white, nullptr, "check from afar by a nightrider"},
        {"4k3/8/8/8/8/8/3q4/4K3", white, nullptr, "check by a queen next to the king"},
        {"4k3/8/8/8/8/n7/7R/r3K3", white, nullptr, "double check by a nightrider and a rook"},
        {"4k3/8/8/8/1b6/8/3R4/r3K3", white, nullptr, "pinned rook could take the checker"},
        {"4k3/8/8/8/8/8/r7/4K3", white, nullptr, "king kept off a rank by a rook"},
        {"4k3/8/8/8/8/8/5n2/r3K3", white, nullptr, "check by a rook, a nightrider beside"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(set_position(c.placement, c.side)) << c.what;
        if (c.move != nullptr) {
            ASSERT_TRUE(play_game_move(c.move)) << c.what;
        }
        const int fast = legal_move_count();
        EXPECT_EQ(fast, legal_move_count_by_making()) << c.what;
        EXPECT_LT(fast, pseudo_legal_count()) << c.what;
        EXPECT_TRUE(position_is_ok()) << c.what;
    }
}

// The nightrider pinned on the line a1-c2-e3-g4 may move along it (to e3, or
// take on g4) and nowhere else.
TEST(LeafCount, PinnedNightriderKeepsItsLine) {
    ASSERT_TRUE(set_position("7k/8/8/8/6n1/8/2N5/K7", white));
    EXPECT_EQ(pinned_pieces(white), square_bits.bit[c2]);
    EXPECT_EQ(pinned_pieces(black), 0u);
    MoveList legal;
    const int count = legal_moves(legal);
    std::vector<std::string> nightrider_moves;
    for (int i = 0; i < count; ++i)
        if (legal[i].from == c2) nightrider_moves.push_back(text_of(legal[i]));
    EXPECT_EQ(nightrider_moves, (std::vector<std::string>{"c2e3", "c2g4"}));
    EXPECT_EQ(legal_move_count(), count);
}
