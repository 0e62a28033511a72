// Repetitions by the rules of chess: the same side to move, the same pieces,
// the same castling rights and the same en-passant captures possible; and
// table scores from earlier moves that must not hide such a repetition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/takeback.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/repetition.h"
#include "search/alphabeta.h"
#include "search_support.h"
#include "support/moves.h"
#include "support/setup.h"

namespace {

// The repetition key as the rules define it, counted from the board alone:
// the castling rights from the kings, rooks and move counts, the en-passant
// term only where a capture is possible.
HashKey key_by_the_rules() {
    HashKey key = position_key;
    if (ep_square != 0 && !en_passant_possible()) xor_key(key, ep_keys[ep_square]);
    const uint32_t rights = static_cast<uint32_t>(castling_rights_of_board());
    key.low ^= rights * 0x9E3779B1u;
    key.high ^= rights * 0x85EBCA77u;
    return key;
}

uint32_t next_random(uint64_t &state) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
}

// A legal move chosen at random, preferring castling, king and rook moves
// (which change the rights) and en passant; false when there is none.
bool random_move(uint64_t &seed, Move *move) {
    MoveList legal;
    const int count = legal_moves(legal);
    if (count == 0) return false;
    int pick = static_cast<int>(next_random(seed) % count);
    if (next_random(seed) % 2 == 0) {
        for (int k = 0; k < count; ++k) {
            const int j = (pick + k) % count;
            const int piece = board[legal[j].from];
            if (legal[j].castle != castle_none || legal[j].ep != 0 || piece == white_king ||
                piece == black_king || piece == white_rook || piece == black_rook) {
                pick = j;
                break;
            }
        }
    }
    *move = legal[pick];
    return true;
}

class Repetition : public testing::Test {
  protected:
    void SetUp() override { reset_search(); }
};

TEST_F(Repetition, EnPassantCapturesThatArePossible) {
    struct Case {
        const char *placement; // white has just played e2e4
        bool possible;
        const char *why;
    };
    const Case cases[] = {
        {"4k3/8/8/8/3pP3/8/8/4K3", true, "d4 takes e3"},
        {"4k3/8/8/8/4Pp2/8/8/4K3", true, "f4 takes e3"},
        {"4k3/8/8/8/4P3/3p4/8/4K3", false, "no black pawn beside e4"},
        {"4k3/8/8/8/4P1p1/8/8/4K3", false, "g4 is not beside e4"},
        {"8/8/8/8/k2pP2R/8/8/4K3", false, "both pawns leave the fourth rank: the king is exposed"},
        {"7B/8/8/8/3pP3/8/1k6/4K3", false, "the d4 pawn is pinned to its king by the bishop"},
        {"8/8/8/5k2/3pP3/8/8/4K3", true,
         "the double step gives check; taking it answers the check"},
    };
    for (const Case &c : cases) {
        reset_search();
        set_position(c.placement, black);
        ep_square = e3;
        refresh_key();
        EXPECT_EQ(en_passant_possible(), c.possible) << c.why;
        // the generator agrees wherever it offers the capture at all
        MoveList legal;
        const int count = legal_moves(legal);
        bool found = false;
        for (int i = 0; i < count; ++i)
            found = found || legal[i].ep != 0;
        EXPECT_EQ(found, c.possible) << c.why;
    }
}

// Lines from the start position, each a coordinate move list, and whether
// the position after the last move stands there for the third time.
TEST_F(Repetition, ThreefoldByTheRules) {
    struct Case {
        std::vector<const char *> moves;
        bool threefold;
        const char *why;
    };
    const Case cases[] = {
        // the first occurrence follows a double step no pawn can answer en passant
        {{"e2e4", "g8h6", "g1h3", "h6g8", "h3g1", "g8h6", "g1h3", "h6g8", "h3g1"},
         true,
         "after e2e4 no black pawn can take en passant"},
        {{"e2e4", "g8h6", "g1h3", "h6g8", "h3g1", "g8h6", "g1h3", "h6g8"}, false, "twice only"},
        // 3.e4 may be taken en passant by the d4 pawn: that position is
        // another one; the same placement after the knights' trips is not
        {{"g1h3", "d7d5", "h3g1", "d5d4", "e2e4", "g8h6", "g1h3", "h6g8", "h3g1", "g8h6", "g1h3",
          "h6g8", "h3g1"},
         false,
         "the first occurrence could take en passant"},
        {{"g1h3", "d7d5", "h3g1", "d5d4", "e2e4", "g8h6", "g1h3", "h6g8", "h3g1", "g8h6", "g1h3",
          "h6g8", "h3g1", "g8h6", "g1h3", "h6g8", "h3g1"},
         true,
         "three times without the en-passant capture"},
        // the rooks leave their corners and come back: castling rights lost
        {{"g1h3", "g8h6", "h1g1", "h8g8", "g1h1", "g8h8", "h1g1", "h8g8", "g1h1", "g8h8"},
         false,
         "the first occurrence had both short castling rights"},
        {{"g1h3", "g8h6", "h1g1", "h8g8", "g1h1", "g8h8", "h1g1", "h8g8", "g1h1", "g8h8", "h1g1",
          "h8g8", "g1h1", "g8h8"},
         true,
         "three times without the rights"},
        // a king's first step loses both rights and changes the key as well
        {{"f2f3", "f7f6", "e1f2", "e8f7", "f2e1", "f7e8", "e1f2", "e8f7", "f2e1", "f7e8"},
         false,
         "the kings are back twice; before their first steps the rights stood"},
        {{"f2f3", "f7f6", "e1f2", "e8f7", "f2e1", "f7e8", "e1f2", "e8f7", "f2e1", "f7e8", "e1f2",
          "e8f7", "f2e1", "f7e8"},
         true,
         "the kings are back three times"},
    };
    for (const Case &c : cases) {
        reset_search();
        ASSERT_TRUE(play_game_moves(c.moves)) << c.why;
        EXPECT_EQ(is_threefold_repetition(), c.threefold) << c.why;
        // the engine to move sees it the same way
        const Move move = search_fixed_depth(2);
        EXPECT_EQ(move.from == 0, c.threefold) << c.why;
        EXPECT_EQ(game_result == result_repetition, c.threefold) << c.why;
    }
}

// The mechanism of a drawn game that was won: Black checks the white king
// to and fro, d2-d3. At the root (White Kd3, Black Qf2 to move) the queen
// check Qf3+ leads to a position the game has seen once, and Kd2 then
// repeats a position for the third time. A search of an earlier move left
// an exact score for the position after Qf3+ in the table, from before the
// repetition was possible. Taken as it is, that score hides the draw.
TEST_F(Repetition, ATableScoreDoesNotHideARepetitionOneReplyFurther) {
    struct Case {
        bool repeated; // whether Kd2 would be the third occurrence
        bool checks;   // whether the engine should play Qf3+
    };
    const Case cases[] = {{true, false}, {false, true}};
    for (const Case &c : cases) {
        reset_search();
        // Black, a queen for a bishop up, checks with the queen from g3
        ASSERT_TRUE(set_position("r4rk1/ppp2ppp/8/8/8/6q1/PPP1K1PP/R1B4R", black));
        std::vector<const char *> game = {"g3f3", "e2d2", "f3f2", "d2d3"};
        if (c.repeated) game.insert(game.end(), {"f2f3", "d3d2", "f3f2", "d2d3"});
        ASSERT_TRUE(play_game_moves(game));
        // the entry an earlier search left for the position after Qf3+:
        // exact, deep, and very bad for White, who is to move there
        MoveList list;
        ASSERT_TRUE(text_to_move("f2f3", &list[0]));
        const HashKey root_key = position_key;
        const int root_ep = ep_square;
        make_move(list, 0);
        ply = 2;
        store_hash(20, -3000, no_move, bound_exact);
        ply = 0;
        unmake_move(list, 0);
        position_key = root_key;
        ep_square = root_ep;

        const Move move = search_fixed_depth(4);
        EXPECT_EQ(game_result, result_none);
        if (c.checks) {
            // no repetition at stake: the stored score stands, by design
            EXPECT_EQ(text_of(move), "f2f3");
            EXPECT_EQ(root_score, 3000);
        } else {
            EXPECT_NE(text_of(move), "f2f3") << "Qf3+ only draws";
            EXPECT_GT(root_score, 200) << "Black is well ahead";
            EXPECT_LT(root_score, 3000);
        }
    }
}

} // namespace

// make_move keeps the castling rights instead of counting them from the board
// for every key it pushes. The keys must be the ones the rules define, on
// search lines (made and taken back without renumbering), on game moves and
// their take-backs, from the start and from set-up positions, and around the
// search's null move.
TEST_F(Repetition, KeptCastlingRightsGiveTheKeysOfTheRules) {
    const char *setups[] = {
        nullptr, // the start position
        "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R",
        "r3k2r/8/8/8/8/8/8/R3K2R",
        "4k2r/6P1/8/3pP3/8/8/1p6/R3K3",
        "r3k3/8/8/8/8/8/8/4K2R",
    };
    uint64_t seed = 1224;
    int positions = 0, castlings = 0, rights_lost = 0, take_backs = 0;
    static HashKey game_keys[64];
    static MoveList line[200];
    static HashKey keys[200];
    static int eps[200];
    for (int round = 0; round < 60; ++round) {
        for (const char *placement : setups) {
            reset_search();
            if (placement != nullptr) {
                ASSERT_TRUE(set_position(placement, round % 2 == 0 ? white : black));
                int codes[board_size];
                for (int s = 0; s < board_size; ++s)
                    codes[s] = board[s];
                set_up_position(codes);
            }
            ASSERT_EQ(kept_castling_rights, castling_rights_of_board());
            // game moves, some of them taken back again
            for (int n = 0; n < 30; ++n) {
                Move move;
                if (!random_move(seed, &move)) break;
                const HashKey before = key_by_the_rules();
                const int rights = castling_rights_of_board();
                castlings += move.castle != castle_none;
                game_keys[history_count] = before;
                record_game_move(move);
                rights_lost += castling_rights_of_board() != rights;
                ASSERT_TRUE(same_key(key_history[history_count - 1], before));
                ASSERT_TRUE(same_key(repetition_key(), key_by_the_rules()));
                if (next_random(seed) % 5 == 0) {
                    const int back = 1 + static_cast<int>(next_random(seed) % 2);
                    if (take_back_moves(back)) {
                        ++take_backs;
                        ASSERT_TRUE(same_key(repetition_key(), key_by_the_rules()));
                        ASSERT_TRUE(same_key(repetition_key(), game_keys[history_count]));
                        for (int i = 0; i < history_count; ++i)
                            ASSERT_TRUE(same_key(key_history[i], game_keys[i])) << i;
                    }
                }
            }
            // a search line from there, made and taken back as the search does
            const int base = history_count;
            int n = 0;
            for (; n < 200; ++n) {
                if (!random_move(seed, &line[n][0])) break;
                keys[n] = position_key;
                eps[n] = ep_square;
                const HashKey before = key_by_the_rules();
                make_move(line[n], 0);
                ++ply;
                ++positions;
                ASSERT_TRUE(same_key(key_history[history_count - 1], before)) << n;
                ASSERT_TRUE(same_key(repetition_key(), key_by_the_rules())) << n;
            }
            while (n-- > 0) {
                --ply;
                unmake_move(line[n], 0);
                position_key = keys[n];
                ep_square = eps[n];
                ASSERT_EQ(kept_castling_rights, castling_rights_of_board()) << n;
            }
            ASSERT_EQ(history_count, base);
            // the search, null moves included, leaves the rights as they were
            search_fixed_depth(3);
            EXPECT_EQ(kept_castling_rights, castling_rights_of_board());
            EXPECT_TRUE(same_key(repetition_key(), key_by_the_rules()));
        }
    }
    EXPECT_GT(positions, 10000);
    EXPECT_GT(castlings, 50);
    EXPECT_GT(rights_lost, 200);
    EXPECT_GT(take_backs, 50);
}
