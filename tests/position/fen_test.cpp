// FEN: what the reader refuses, and the position it sets up: castling only
// where granted and possible, en passant only after a double step that can
// have happened, the half-move clock, and the keys play would give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/fen.h"
#include "position/keys.h"
#include "position/position.h"
#include "position/repetition.h"
#include "support/moves.h"
#include "support/setup.h"

namespace {

const char start_fen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

TEST(Fen, TheStartPositionReadsAsTheStartArray) {
    clear_position();
    SetUpPosition read;
    ASSERT_TRUE(read_fen(start_fen, &read));
    for (int square = 0; square < board_size; ++square)
        EXPECT_EQ(read.codes[square], start_position[square]) << square;
    EXPECT_EQ(read.side, white);
    EXPECT_EQ(read.castling, fen_all_castling);
    EXPECT_EQ(read.ep_square, 0);
    EXPECT_EQ(read.fifty, 0);
    // the clock and the move number may be left out; blanks between fields
    ASSERT_TRUE(read_fen("  4k3/8/8/8/8/8/8/4K3   b  -  -  ", &read));
    EXPECT_EQ(read.side, black);
    EXPECT_EQ(read.codes[e1], white_king);
    EXPECT_EQ(read.codes[e8], black_king);
    EXPECT_EQ(read.fifty, 0);
    ASSERT_TRUE(read_fen("4k3/8/8/8/8/8/8/4K3 w - - 99999999999", &read));
    EXPECT_EQ(read.fifty, fen_max_fifty);
}

TEST(Fen, TextsThatAreNoFenAreRefused) {
    const char *const bad[] = {
        "",
        "   ",
        "start",
        "4k3/8/8/8/8/8/4K3 w - - 0 1",         // seven ranks
        "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1",     // nine ranks
        "4k3/8/8/8/8/8/8/4K4 w - - 0 1",       // nine squares in a rank
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",       // seven squares in a rank
        "4k3/8/8/8/8/8/8/4K3/ w - - 0 1",      // a slash too many
        "4k3/8/8/8/8/8/8/4K2A w - - 0 1",      // no such piece
        "4k3/8/8/8/8/8/8/4K3/w - - 0 1",       // no blank before the side
        "4k3/8/8/8/8/8/8/4K3",                 // nothing after the placement
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",       // no such side
        "4k3/8/8/8/8/8/8/4K3 white - - 0 1",   // the side is one letter
        "4k3/8/8/8/8/8/8/4K3 w",               // no castling field
        "4k3/8/8/8/8/8/8/4K3 w KX - 0 1",      // no such castling letter
        "4k3/8/8/8/8/8/8/4K3 w --",            // castling "--"
        "4k3/8/8/8/8/8/8/4K3 w -",             // no en-passant field
        "4k3/8/8/8/8/8/8/4K3 w - e9 0 1",      // no such square
        "4k3/8/8/8/8/8/8/4K3 w - i6 0 1",      // no such file
        "4k3/8/8/8/8/8/8/4K3 w - e 0 1",       // half a square
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",       // the clock is no number
        "4k3/8/8/8/8/8/8/4K3 w - - -1 1",      // nor negative
        "4k3/8/8/8/8/8/8/4K3 w - - 0 one",     // the move number neither
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra", // a field too many
    };
    for (const char *text : bad) {
        SetUpPosition read;
        read.side = 7;
        EXPECT_FALSE(read_fen(text, &read)) << text;
        EXPECT_EQ(read.side, 7) << "written although refused: " << text;
    }
}

struct SetUpCase {
    const char *fen;
    int rights; // castling_rights_of_board() afterwards
    int ep;     // ep_square afterwards
    int fifty;  // fifty_count afterwards
};

TEST(Fen, CastlingWhereGrantedAndAtHomeEnPassantOnlyAfterADoubleStep) {
    const SetUpCase cases[] = {
        {start_fen, 15, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 1", 1 | 8, 0, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 0, 0, 0},
        // the rook file letters of Shredder-FEN mean the same
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAh - 0 1", 1 | 2 | 4, 0, 0},
        // granted, but no rook on h1 / the white king away from e1
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", 2 | 4 | 8, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", 4 | 8, 0, 0},
        // a black rook on h1 gives white nothing
        {"r3k2r/8/8/8/8/8/8/R3K2r w KQkq - 0 1", 2 | 4 | 8, 0, 0},
        // after 1. e4: the pawn stands beyond e3
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 15, e3, 0},
        // after 1. e4 e5 2. ... : black's double step over e6
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2", 15, e6, 0},
        // no pawn beyond e3
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", 15, 0, 0},
        // the pawn beyond is black's own: white did not step
        {"rnbqkbnr/pppp1ppp/8/8/4p3/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", 15, 0, 0},
        // e3 named with white to move: black cannot have passed it
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 15, 0, 0},
        // the pawn's first square is taken: it cannot have come from there
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", 15, 0, 0},
        // the passed square is taken
        {"rnbqkbnr/pppppppp/8/8/4P3/4N3/PPPP1PPP/RNBQKB1R b KQkq e3 0 1", 15, 0, 0},
        // an en-passant square on no double step's rank
        {"rnbqkbnr/pppppppp/8/4P3/8/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1", 15, 0, 0},
        // the half-move clock as given
        {"4k3/8/8/8/8/8/8/R3K3 b Q - 37 60", 2, 0, 37},
    };
    for (const SetUpCase &c : cases) {
        clear_position();
        SetUpPosition read;
        ASSERT_TRUE(read_fen(c.fen, &read)) << c.fen;
        set_up_fen_position(read);
        EXPECT_TRUE(position_is_ok()) << c.fen;
        EXPECT_EQ(castling_rights_of_board(), c.rights) << c.fen;
        EXPECT_EQ(kept_castling_rights, c.rights) << c.fen;
        EXPECT_EQ(ep_square, c.ep) << c.fen;
        EXPECT_EQ(fifty_count, c.fifty) << c.fen;
        EXPECT_EQ(side_to_move, read.side) << c.fen;
        EXPECT_EQ(history_count, 0) << c.fen;
        EXPECT_TRUE(same_key(position_key, compute_position_key())) << c.fen;
    }
}

// Plays coordinate moves; false at the first that is not legal.
bool play(std::initializer_list<const char *> moves) {
    for (const char *text : moves)
        if (!play_game_move(text)) return false;
    return true;
}

struct PlayedCase {
    std::initializer_list<const char *> moves;
    const char *fen; // the position after them
};

TEST(Fen, TheKeyIsTheOnePlayGives) {
    const PlayedCase cases[] = {
        {{"e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        // a double step that no pawn can take keeps its square in the key too
        {{"e2e4", "e7e5", "g1f3"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
        // kings out and back: the rights are gone though the array is whole
        {{"f2f3", "f7f6", "e1f2", "e8f7", "f2e1", "f7e8"},
         "rnbqkbnr/ppppp1pp/5p2/8/8/5P2/PPPPP1PP/RNBQKBNR w - - 4 4"},
        {{"d2d4", "e7e5", "d4d5", "c7c5"},
         "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3"},
    };
    for (const PlayedCase &c : cases) {
        clear_position();
        new_game();
        ASSERT_TRUE(play(c.moves)) << c.fen;
        const HashKey played = position_key;
        const int played_rights = kept_castling_rights;
        const int played_fifty = fifty_count;
        SetUpPosition read;
        ASSERT_TRUE(read_fen(c.fen, &read)) << c.fen;
        set_up_fen_position(read);
        EXPECT_TRUE(same_key(position_key, played)) << c.fen;
        EXPECT_EQ(kept_castling_rights, played_rights) << c.fen;
        EXPECT_EQ(fifty_count, played_fifty) << c.fen;
    }
}

} // namespace
