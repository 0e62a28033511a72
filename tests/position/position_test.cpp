// The position model: keys, the generator's order, make/unmake, attacks and move text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "position/attack.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/position.h"
#include "support/moves.h"
#include "support/setup.h"
#include "support/snapshot.h"

namespace {

// Plays coordinate moves as game moves; fails the test on an illegal one.
void play(const std::vector<std::string> &moves) {
    for (const std::string &text : moves)
        ASSERT_TRUE(play_game_move(text.c_str())) << text;
}

std::vector<std::string> generated_texts() {
    MoveList list;
    int count = 0;
    generate_moves(list, &count);
    std::vector<std::string> texts;
    char text[8];
    for (int i = 0; i < count; ++i) {
        move_to_text(text, list[i]);
        texts.push_back(text);
    }
    return texts;
}

} // namespace

TEST(Keys, GeneratorAndStartKey) {
    // A fresh generator: the first word is the low half of the white pawn's key on square 0.
    init_hash_keys();
    EXPECT_EQ(piece_keys[white_pawn][0].low, 0x285A6985u);
    EXPECT_EQ(piece_keys[white_pawn][0].high, 0xE08AE7D4u);
    EXPECT_EQ(piece_keys[empty][a1].low | piece_keys[off_board][a1].high | ep_keys[0].low, 0u);
    // a second call keeps the keys (the generator would give other words)
    init_hash_keys();
    EXPECT_EQ(piece_keys[white_pawn][0].low, 0x285A6985u);
    EXPECT_EQ(piece_keys[white_pawn][0].high, 0xE08AE7D4u);
    new_game();
    EXPECT_EQ(position_key.low, 0x49C7F40Fu);
    EXPECT_EQ(position_key.high, 0x862BF78Cu);
}

TEST(Keys, IncrementalKeyFollowsTheFullKey) {
    init_hash_keys();
    new_game();
    // e2e4 sets the en-passant term of e3, the next non-double step clears it.
    play({"e2e4"});
    EXPECT_EQ(ep_square, e3);
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
    play({"b8c6"});
    EXPECT_EQ(ep_square, 0);
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
    // A king's first move drops both castling terms; the full key agrees.
    new_game();
    play({"e2e4", "b8a6", "e1e2", "a6b8", "e2e1"});
    EXPECT_TRUE(same_key(position_key, compute_position_key()));
}

TEST(Keys, RookThereAndBackKeepsTheKey) {
    // Short castling is lost through the rook's trip, but no castling term
    // changes: the key equals that of the same placement reached without it.
    init_hash_keys();
    new_game();
    play({"h2h4", "h7h5", "h1h3", "a7a6", "h3h1", "a6a5"});
    const HashKey after_rook_trip = position_key;
    EXPECT_EQ(square_move_count[h1], 2);
    new_game();
    play({"h2h4", "h7h5", "g1f3", "a7a6", "f3g1", "a6a5"});
    EXPECT_EQ(square_move_count[h1], 0);
    EXPECT_TRUE(same_key(position_key, after_rook_trip));
    // the same placement after a double step carries the en-passant term
    new_game();
    play({"h2h4", "h7h5", "g1f3", "a7a6", "f3g1"});
    const HashKey before_double_step = position_key;
    new_game();
    play({"h2h4", "h7h5", "g1f3", "a7a5", "f3g1"});
    EXPECT_FALSE(same_key(position_key, before_double_step)) << "side to move differs anyway";
}

TEST(NewGame, StartState) {
    init_hash_keys();
    new_game();
    EXPECT_EQ(piece_count, 32);
    EXPECT_EQ(piece_list[1], a1);
    EXPECT_EQ(piece_list[32], h8);
    EXPECT_EQ(square_slot[e1], 5);
    EXPECT_EQ(side_to_move, white);
    EXPECT_EQ(non_pawn_count, 14);
    EXPECT_EQ(history_count, 0);
    for (int s = 0; s < board_size; ++s)
        EXPECT_EQ(square_move_count[s], 0);
    EXPECT_TRUE(position_is_ok());
}

TEST(Generator, StartPositionOrder) {
    init_hash_keys();
    new_game();
    const std::vector<std::string> white_moves = {"b1a3", "b1c3", "b1d5", "b1e7", "g1f3", "g1e5",
                                                  "g1d7", "g1h3", "a2a4", "a2a3", "b2b4", "b2b3",
                                                  "c2c4", "c2c3", "d2d4", "d2d3", "e2e4", "e2e3",
                                                  "f2f4", "f2f3", "g2g4", "g2g3", "h2h4", "h2h3"};
    EXPECT_EQ(generated_texts(), white_moves);
    captures_only = true;
    EXPECT_EQ(generated_texts(), (std::vector<std::string>{"b1e7", "g1d7"}));
    captures_only = false;
    side_to_move = black;
    const std::vector<std::string> black_moves = {"a7a5", "a7a6", "b7b5", "b7b6", "c7c5", "c7c6",
                                                  "d7d5", "d7d6", "e7e5", "e7e6", "f7f5", "f7f6",
                                                  "g7g5", "g7g6", "h7h5", "h7h6", "b8c6", "b8d4",
                                                  "b8e2", "b8a6", "g8h6", "g8f6", "g8e4", "g8d2"};
    EXPECT_EQ(generated_texts(), black_moves);
}

TEST(Generator, LoneNightriderAndCapturesOnly) {
    // the kings stand above d4, so the nightrider's slot comes first
    set_position({{d4, white_knight}, {h7, white_king}, {a8, black_king}}, white);
    std::vector<std::string> moves = generated_texts();
    moves.resize(12);
    EXPECT_EQ(moves, (std::vector<std::string>{"d4b5", "d4f3", "d4h2", "d4f5", "d4h6", "d4b3",
                                               "d4c6", "d4b8", "d4e2", "d4e6", "d4f8", "d4c2"}));
    set_position({{d4, white_knight}, {h7, white_king}, {a8, black_king}, {f8, black_rook}}, white);
    moves = generated_texts();
    EXPECT_EQ(moves[10], "d4f8");
    captures_only = true;
    EXPECT_EQ(generated_texts(), (std::vector<std::string>{"d4f8"}));
    captures_only = false;
    // a rook captures across empty squares, a seventh-rank pawn promotes even here
    set_position(
        {{a1, white_rook}, {a7, black_pawn}, {b7, white_pawn}, {h1, white_king}, {h8, black_king}},
        white);
    captures_only = true;
    EXPECT_EQ(generated_texts(),
              (std::vector<std::string>{"a1a7", "b7b8q", "b7b8r", "b7b8n", "b7b8b"}));
    captures_only = false;
}

TEST(Generator, CastlingNeedsUntouchedCounters) {
    set_position("r3k2r/8/8/8/8/8/8/R3K2R", white);
    std::vector<std::string> moves = generated_texts();
    auto has = [&](const char *text) {
        return std::find(moves.begin(), moves.end(), text) != moves.end();
    };
    EXPECT_TRUE(has("e1g1"));
    EXPECT_TRUE(has("e1c1"));
    mark_moved({h1});
    moves = generated_texts();
    EXPECT_FALSE(has("e1g1"));
    EXPECT_TRUE(has("e1c1"));
}

TEST(MakeUnmake, EveryKindOfMoveIsTakenBack) {
    // Positions with quiet moves, captures, double steps, en passant, the four
    // castlings and promotions with and without capture: every pseudo-legal
    // move is made and unmade with the caller's restore.
    const char *placements[] = {"r3k2r/pP4pp/8/3pP3/8/8/Pp4PP/R3K2R",
                                "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
                                "1n2k2r/P6p/8/2pP4/8/8/p6P/R3K1N1"};
    for (const char *placement : placements) {
        for (int side : {white, black}) {
            ASSERT_TRUE(set_position(placement, side));
            ep_square = side == white ? d6 : 0;
            if (side == white && board[d5] != black_pawn) ep_square = 0;
            if (ep_square == d6) refresh_key();
            PositionSnapshot before;
            take_snapshot(&before);
            MoveList list;
            int count = 0;
            generate_moves(list, &count);
            ASSERT_GT(count, 0);
            const int own_king = side == white ? white_king_square : black_king_square;
            const bool in_check = is_attacked(own_king, side ^ 1);
            for (int i = 0; i < count; ++i) {
                const HashKey key = position_key;
                const int ep = ep_square;
                make_move(list, i);
                EXPECT_TRUE(position_is_ok());
                EXPECT_EQ(is_legal_after(list, i, in_check), is_legal_move(list, i));
                unmake_move(list, i);
                position_key = key;
                ep_square = ep;
                EXPECT_STREQ(snapshot_difference(before), nullptr) << placement << " move " << i;
            }
        }
    }
}

// make_game_move renumbers the piece list from the sets make_move kept; the
// result must be the full rebuild's, slot for slot, over random games that
// capture, castle, promote and take en passant.
TEST(MakeUnmake, GameMoveRenumbersAsTheRebuild) {
    init_hash_keys();
    uint64_t seed = 77;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 33);
    };
    int moves = 0, captures = 0, special = 0;
    for (int game = 0; game < 200; ++game) {
        if (game % 2 == 0)
            new_game();
        else
            ASSERT_TRUE(
                set_position("r3k2r/pP4pp/8/3pP3/8/8/Pp4PP/R3K2R", game % 4 == 1 ? white : black));
        for (int n = 0; n < 120; ++n) {
            MoveList legal;
            const int count = legal_moves(legal);
            if (count == 0) break;
            int pick = static_cast<int>(next() % count);
            for (int k = 0; k < count && next() % 2 == 0; ++k) {
                const int j = (pick + k) % count;
                if (legal[j].captured != empty || legal[j].promoted != 0 || legal[j].ep != 0 ||
                    legal[j].castle != castle_none) {
                    pick = j;
                    break;
                }
            }
            ++moves;
            captures += legal[pick].captured != empty;
            special += legal[pick].promoted != 0 || legal[pick].ep != 0 ||
                       legal[pick].castle != castle_none;
            make_game_move(legal[pick]);
            PositionSnapshot renumbered;
            take_snapshot(&renumbered);
            rebuild_piece_list();
            ASSERT_STREQ(snapshot_difference(renumbered), nullptr)
                << "game " << game << " move " << n;
        }
    }
    EXPECT_GT(moves, 10000);
    EXPECT_GT(captures, 2000);
    EXPECT_GT(special, 200);
}

TEST(MakeUnmake, CountersAndCastling) {
    init_hash_keys();
    new_game();
    play({"g1f3", "g8f6"});
    EXPECT_EQ(fifty_count, 2);
    play({"e2e4"});
    EXPECT_EQ(fifty_count, 0);
    play({"f6e4"}); // a nightrider capture
    EXPECT_EQ(fifty_count, 0);
    play({"f3g1"});
    EXPECT_EQ(fifty_count, 1);
    set_position("4k2r/8/8/8/8/8/8/4K2R", white);
    play({"e1g1"});
    EXPECT_EQ(white_castled, castle_white_short);
    EXPECT_EQ(board[f1], white_rook);
    EXPECT_EQ(square_move_count[e1] + square_move_count[f1] + square_move_count[g1] +
                  square_move_count[h1],
              4);
    // a capture of the rook on h8 takes black's short castling and one phase point
    set_position("4k2r/8/8/8/8/8/8/4K2R", white);
    const int phase = non_pawn_count;
    play({"h1h8"});
    EXPECT_EQ(square_move_count[h8], 1);
    EXPECT_EQ(non_pawn_count, phase - 1);
    // promotion keeps the phase counter; capturing the new queen lowers it
    set_position("r3k3/1P6/8/8/8/8/8/4K3", white);
    const int before = non_pawn_count;
    play({"b7b8q"});
    EXPECT_EQ(non_pawn_count, before);
    play({"a8b8"});
    EXPECT_EQ(non_pawn_count, before - 1);
}

TEST(Attacks, NightriderLinesPawnsAndKings) {
    init_hash_keys();
    new_game();
    EXPECT_TRUE(is_attacked(e7, white)); // b1-c3-d5-e7
    EXPECT_TRUE(is_attacked(d7, white)); // g1-f3-e5-d7
    EXPECT_TRUE(is_attacked(e2, black)); // b8-c6-d4-e2
    EXPECT_TRUE(is_attacked(d2, black)); // g8-f6-e4-d2
    play({"c2c3"});
    // a piece of either colour blocks the line
    EXPECT_FALSE(is_attacked(d5, white));
    EXPECT_FALSE(is_attacked(e7, white));

    // pawns attack forward only; a white pawn on d4 blocks the b2 bishop
    set_position({{d4, white_pawn}, {a1, white_king}, {h8, black_king}}, white);
    EXPECT_TRUE(is_attacked(c5, white));
    EXPECT_TRUE(is_attacked(e5, white));
    EXPECT_FALSE(is_attacked(c3, white));
    EXPECT_FALSE(is_attacked(e3, white));
    set_position({{d4, white_pawn}, {b2, white_bishop}, {a1, white_king}, {h8, black_king}}, white);
    EXPECT_FALSE(is_attacked(f6, white));
    set_position({{d4, black_pawn}, {a1, white_king}, {h8, black_king}}, white);
    EXPECT_TRUE(is_attacked(c3, black));
    EXPECT_TRUE(is_attacked(e3, black));
    EXPECT_FALSE(is_attacked(c5, black));
    EXPECT_FALSE(is_attacked(e5, black));
    // a king attacks only next to it; a rook does not see through the enemy king
    set_position({{e1, white_king}, {e5, black_king}, {a1, white_rook}}, white);
    EXPECT_TRUE(is_attacked(e2, white));
    EXPECT_FALSE(is_attacked(e3, white));
    set_position({{e1, white_rook}, {e5, black_king}, {a1, white_king}}, white);
    EXPECT_TRUE(is_attacked(e4, white));
    EXPECT_FALSE(is_attacked(e6, white));
    // a nightrider several leaps away attacks along its line
    set_position({{a1, white_knight}, {h8, white_king}, {h1, black_king}}, white);
    EXPECT_TRUE(is_attacked(g4, white)); // a1-c2-e3-g4
    EXPECT_TRUE(is_attacked(d7, white)); // a1-b3-c5-d7
    EXPECT_FALSE(is_attacked(d4, white));
}

TEST(Attacks, CastlingLegality) {
    // out of check, through f1, onto g1: illegal; long castling with b1 attacked: legal
    struct Case {
        const char *placement;
        const char *move;
        bool legal;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R", "e1g1", true},    {"4k3/4r3/8/8/8/8/8/R3K2R", "e1g1", false},
        {"4k3/5r2/8/8/8/8/8/R3K2R", "e1g1", false}, {"4k3/6r1/8/8/8/8/8/R3K2R", "e1g1", false},
        {"4k3/1r6/8/8/8/8/8/R3K2R", "e1c1", true},  {"4k3/3r4/8/8/8/8/8/R3K2R", "e1c1", false},
        {"4k3/8/8/8/8/8/8/R3K2n", "e1g1", false},   {"4k3/8/8/8/8/8/8/R3K2R", "e1c1", true},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(set_position(c.placement, white));
        Move move;
        EXPECT_EQ(text_to_move(c.move, &move) == 1, c.legal) << c.placement << " " << c.move;
    }
    // a king may not step onto a square a distant nightrider reaches
    set_position({{e1, white_king}, {h8, black_king}, {a7, black_knight}}, white);
    Move move;
    EXPECT_EQ(text_to_move("e1e2", &move), 1);
    EXPECT_EQ(text_to_move("e1f2", &move), 1);
    EXPECT_EQ(text_to_move("e1d1", &move), 0); // a7-b5-c3-d1
    set_position({{e1, white_king}, {h8, black_king}, {b8, black_knight}}, white);
    EXPECT_EQ(text_to_move("e1e2", &move), 0); // b8-c6-d4-e2
}

TEST(MoveText, TextsAndLookups) {
    char text[8];
    move_to_text(text, no_move);
    EXPECT_STREQ(text, "xxxx");
    move_to_text(text, Move{0, e7, e8, empty, white_queen, 0, 0});
    EXPECT_STREQ(text, "e7e8q");
    move_to_text(text, Move{0, e2, e1, empty, black_knight, 0, 0});
    EXPECT_STREQ(text, "e2e1n");
    move_to_text(text, Move{0, 20, e4, empty, 0, 0, 0});
    EXPECT_STREQ(text, "xxxx");
    init_hash_keys();
    new_game();
    const HashKey key = position_key;
    Move move{};
    struct Lookup {
        const char *text;
        int found;
    };
    const Lookup lookups[] = {{"e2e4", 1},  {"b1d5", 1}, {"e2e5", 0}, {"E2E4", 0},
                              {"e2e4 ", 0}, {"g1d7", 1}, {"b1e7", 1}, {"e1e2", 0}};
    for (const Lookup &l : lookups)
        EXPECT_EQ(text_to_move(l.text, &move), l.found) << l.text;
    EXPECT_TRUE(same_key(key, position_key));
    EXPECT_TRUE(position_is_ok());
    // a pseudo-legal move that leaves the own king in check is no move
    set_position({{e1, white_king}, {e2, white_rook}, {e8, black_rook}, {a8, black_king}}, white);
    EXPECT_EQ(text_to_move("e2d2", &move), 0);
    EXPECT_EQ(text_to_move("e2e5", &move), 1);
}
