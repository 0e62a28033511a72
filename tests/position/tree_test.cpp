// The fast paths of move generation and attack detection against the plain
// ones, at every node of the perft reference positions' trees: captures-only
// and quiet-only generation, finding a move without the list, the check a
// move gives, and the legality shortcut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position/keys.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/moves.h"
#include "support/perft_rows.h"

namespace {

bool same_record(const Move &a, const Move &b) {
    return std::memcmp(&a, &b, sizeof(Move)) == 0;
}

// The moves of the nodes down to this depth below every reference row: about
// 2 million.
constexpr int walk_depth = 2;

class Tree : public testing::Test {
  protected:
    void SetUp() override {
        init_hash_keys();
        rows = read_perft_rows();
        ASSERT_GE(rows.size(), 50u);
    }
    void TearDown() override { captures_only = false; }
    std::vector<PerftRow> rows;
};

// With captures_only the generator emits exactly the captures (en passant
// included) and promotions of the full list, in the same order.
TEST_F(Tree, CapturesOnlyIsTheCaptureAndPromotionPartOfTheFullList) {
    int64_t nodes = 0, moves = 0;
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(set_up_perft_row(row)) << row.moves;
        // the nodes one ply deeper: about 2 million lists
        walk_tree(walk_depth + 1, [&] {
            if (HasFatalFailure()) return; // one report, not one per node
            MoveList full, captures;
            int full_count = 0, capture_count = 0;
            generate_moves(full, &full_count);
            captures_only = true;
            generate_moves(captures, &capture_count);
            captures_only = false;
            int expected = 0;
            for (int i = 0; i < full_count; ++i) {
                const Move &move = full[i];
                if (move.captured == empty && move.promoted == 0) continue;
                ASSERT_LT(expected, capture_count)
                    << "missing " << text_of(move) << " after " << row.moves;
                ASSERT_TRUE(same_record(captures[expected], move))
                    << text_of(captures[expected]) << " instead of " << text_of(move) << " after "
                    << row.moves;
                ++expected;
            }
            ASSERT_EQ(expected, capture_count) << "extra moves after " << row.moves;
            ++nodes;
            moves += capture_count;
        });
        ASSERT_TRUE(position_is_ok());
    }
    EXPECT_GT(nodes, 1000000);
    EXPECT_GT(moves, 1000000);
}

// generate_quiet_moves emits exactly the rest of the full list, in the same
// order. find_move finds every move of the list with its record as
// generated, and of the moves of the last other node with the same side to
// move (most of them possible here too, some blocked, taken or gone) exactly
// those that are in the list.
TEST_F(Tree, QuietListIsTheRestAndFindMoveKnowsTheListExactly) {
    int64_t nodes = 0, found_elsewhere = 0, refused = 0;
    MoveList last[2];
    int last_count[2] = {0, 0};
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(set_up_perft_row(row)) << row.moves;
        walk_tree(walk_depth, [&] {
            if (HasFatalFailure()) return; // one report, not one per node
            MoveList full, quiets;
            int full_count = 0, quiet_count = 0;
            generate_moves(full, &full_count);
            generate_quiet_moves(quiets, &quiet_count);
            int expected = 0;
            for (int i = 0; i < full_count; ++i) {
                const Move &move = full[i];
                Move found;
                ASSERT_TRUE(find_move(move.from, move.to, move.promoted, &found))
                    << text_of(move) << " after " << row.moves;
                ASSERT_TRUE(same_record(found, move)) << text_of(move) << " after " << row.moves;
                if (move.captured != empty || move.promoted != 0) continue;
                ASSERT_LT(expected, quiet_count)
                    << "missing " << text_of(move) << " after " << row.moves;
                ASSERT_TRUE(same_record(quiets[expected], move))
                    << text_of(quiets[expected]) << " instead of " << text_of(move) << " after "
                    << row.moves;
                ++expected;
            }
            ASSERT_EQ(expected, quiet_count) << "extra moves after " << row.moves;
            const int side = side_to_move;
            for (int k = 0; k < last_count[side]; ++k) {
                const Move &other = last[side][k];
                int in_list = -1;
                for (int i = 0; i < full_count && in_list < 0; ++i)
                    if (same_move(full[i], other)) in_list = i;
                Move found;
                const bool known = find_move(other.from, other.to, other.promoted, &found);
                ASSERT_EQ(known, in_list >= 0) << text_of(other) << " after " << row.moves;
                if (known) {
                    ASSERT_TRUE(same_record(found, full[in_list]));
                    ++found_elsewhere;
                } else {
                    ++refused;
                }
            }
            std::memcpy(last[side], full, sizeof(Move) * full_count);
            last_count[side] = full_count;
            ++nodes;
        });
        ASSERT_TRUE(position_is_ok());
    }
    std::printf("%lld nodes, %lld moves of other nodes found, %lld refused\n",
                static_cast<long long>(nodes), static_cast<long long>(found_elsewhere),
                static_cast<long long>(refused));
    EXPECT_GT(nodes, 50000);
    EXPECT_GT(found_elsewhere, 1000000);
    EXPECT_GT(refused, 50000);
}

// Every legal move of the tree: move_gives_check agrees with the full test
// of the king of the side to move, and is_legal_after (told whether the
// mover stood in check) with is_legal_move; for a quiet move,
// quiet_move_will_check, asked before the move is made, gives the same
// answer. The kinds of move counted below
// must all occur among the checks, so that every branch is compared.
TEST_F(Tree, CheckGivenAndLegalityShortcutAgreeWithTheFullTests) {
    int64_t legal_moves = 0, checks = 0, king_checks = 0, pawn_checks = 0, promotion_checks = 0,
            ep_or_castle_checks = 0, uncovered_checks = 0, quiet_checks = 0;
    for (const PerftRow &row : rows) {
        ASSERT_TRUE(set_up_perft_row(row)) << row.moves;
        walk_tree(walk_depth, [&] {
            if (HasFatalFailure()) return; // one report, not one per node
            const int mover = side_to_move;
            const bool in_check =
                is_attacked(mover == white ? white_king_square : black_king_square, mover ^ 1);
            MoveList list;
            int count = 0;
            generate_moves(list, &count);
            const HashKey saved_key = position_key;
            const int saved_ep = ep_square;
            for (int i = 0; i < count; ++i) {
                const Move &move = list[i];
                const int piece = board[move.from];
                const bool plain_quiet =
                    move.captured == empty && move.promoted == 0 && move.castle == castle_none;
                const bool will_check = plain_quiet && quiet_move_will_check(move);
                make_move(list, i);
                const int legal = is_legal_move(list, i);
                ASSERT_EQ(is_legal_after(list, i, in_check), legal)
                    << text_of(move) << " after " << row.moves;
                if (legal) {
                    ++legal_moves;
                    const int king = mover == white ? black_king_square : white_king_square;
                    const bool check = is_attacked(king, mover) != 0;
                    ASSERT_EQ(move_gives_check(move), check)
                        << text_of(move) << " after " << row.moves;
                    if (plain_quiet) {
                        ASSERT_EQ(will_check, check)
                            << "before " << text_of(move) << " after " << row.moves;
                        quiet_checks += check;
                    }
                    if (check) {
                        ++checks;
                        if (move.ep != 0 || move.castle != castle_none)
                            ++ep_or_castle_checks;
                        else if (piece == white_king || piece == black_king)
                            ++king_checks;
                        else if (move.promoted != 0)
                            ++promotion_checks;
                        else if (piece == white_pawn || piece == black_pawn)
                            ++pawn_checks;
                        // a check the arriving piece does not give itself was uncovered
                        const int arrived = board[move.to];
                        const int step = line_step(king, move.to);
                        const bool by_pawn = (arrived == white_pawn &&
                                              (king == move.to + 11 || king == move.to + 13)) ||
                                             (arrived == black_pawn &&
                                              (king == move.to - 11 || king == move.to - 13));
                        if (!by_pawn && (step == 0 || !line_attack(king, step, mover)))
                            ++uncovered_checks;
                    }
                }
                unmake_move(list, i);
                position_key = saved_key;
                ep_square = saved_ep;
            }
        });
    }
    EXPECT_GT(legal_moves, 1000000);
    EXPECT_GT(checks, 10000);
    EXPECT_GT(king_checks, 0);
    EXPECT_GT(pawn_checks, 0);
    EXPECT_GT(promotion_checks, 0);
    EXPECT_GT(ep_or_castle_checks, 0);
    EXPECT_GT(uncovered_checks, 0);
    EXPECT_GT(quiet_checks, 0);
    std::printf("%lld legal moves, %lld checks: %lld by a king move, %lld by a pawn, %lld by a "
                "promotion, %lld castling or en passant, %lld uncovered\n",
                static_cast<long long>(legal_moves), static_cast<long long>(checks),
                static_cast<long long>(king_checks), static_cast<long long>(pawn_checks),
                static_cast<long long>(promotion_checks),
                static_cast<long long>(ep_or_castle_checks),
                static_cast<long long>(uncovered_checks));
}

} // namespace
