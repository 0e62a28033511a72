// Writing moves in SAN: the letters, the disambiguation of nightriders that
// reach a square along different lines, captures, promotions, castling,
// check and mate; and every move written reads back as itself.
#include <gtest/gtest.h>

#include <string>

#include "position/fen.h"
#include "position/position.h"
#include "position/san.h"
#include "support/moves.h"
#include "support/setup.h"
#include "support/snapshot.h"

namespace {

void set_fen(const char *fen) {
    clear_position();
    SetUpPosition read;
    ASSERT_TRUE(read_fen(fen, &read)) << fen;
    set_up_fen_position(read);
}

// The SAN of the legal move with this coordinate text; "" when none.
std::string san_of(const char *coordinates) {
    MoveList legal;
    const int count = legal_moves(legal);
    for (int i = 0; i < count; ++i) {
        if (text_of(legal[i]) != coordinates) continue;
        char text[san_text_size];
        move_to_san(text, legal[i]);
        return text;
    }
    return "";
}

struct SanCase {
    const char *fen;
    const char *move;
    const char *san;
};

TEST(SanWriter, TheUsualForms) {
    const SanCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", "e4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", "Nf3"},
        // the nightrider leaps on: g1 over f3 to e5
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "g1e5", "Nxe5"},
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "e4d5", "exd5"},
        // en passant: the captured pawn is not on the target square
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e8=Q"},
        // the new nightrider leaps to g7 at once: check
        {"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", "e8=N+"},
        {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1d2", "Kd2"},
        // two nightriders on one file reach b3: the rank tells them apart
        {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "a1b3", "N1b3"},
        {"4k3/8/8/N7/8/8/8/N3K3 w - - 0 1", "a5b3", "N5b3"},
        // on one rank: the file
        {"4k3/8/8/8/8/8/8/N1N1K3 w - - 0 1", "a1b3", "Nab3"},
        {"4k3/8/8/8/8/8/8/2N1K1N1 w - - 0 1", "c1e2", "Nce2"},
        // one nightrider from afar along its line (h1 over f2 to d3), one near
        {"4k3/8/8/8/8/8/8/2N1K2N w - - 0 1", "h1d3", "Nhd3"},
        // three rooks: neither file nor rank alone names one
        {"4k3/8/8/8/R7/8/8/R3K2R w - - 0 1", "a1a3", "R1a3"},
        {"4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "a1c1", "Rac1"},
        // the king between them: only one rook can go
        {"4k3/8/8/8/8/8/8/R3KR2 w - - 0 1", "a1c1", "Rc1"},
        {"4k3/8/8/R7/8/8/8/R2RK3 w - - 0 1", "a1b1", "Rab1"},
        {"8/7k/8/Q7/8/8/8/Q3Q1K1 w - - 0 1", "a1c3", "Qa1c3"},
    };
    for (const SanCase &c : cases) {
        set_fen(c.fen);
        EXPECT_EQ(san_of(c.move), c.san) << c.fen << " " << c.move;
    }
}

TEST(SanWriter, EveryLegalMoveReadsBackAndThePositionStays) {
    const char *const fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/pPp1nppp/1N3Q2/3Pp3/1p2P3/2N2n2/PPPB1PpP/R3K2R w KQkq e6 0 1",
        // black to move: the nightrider stands on g3, not on f3, from where it
        // would attack the king of the side that has just moved
        "r3k2r/pPp1nppp/1N3Q2/3Pp3/1p2P3/2N3n1/PPPB1PpP/R3K2R b KQkq - 0 1",
        "4k3/8/8/N7/8/8/8/N1N1K2N w - - 0 1",
        "n3k2n/8/8/8/8/8/8/n3K2n b - - 0 1",
    };
    for (const char *fen : fens) {
        set_fen(fen);
        PositionSnapshot before;
        take_snapshot(&before);
        MoveList legal;
        const int count = legal_moves(legal);
        ASSERT_GT(count, 0) << fen;
        for (int i = 0; i < count; ++i) {
            char text[san_text_size];
            move_to_san(text, legal[i]);
            EXPECT_STREQ(snapshot_difference(before), nullptr) << fen << " " << text;
            const Move read = parse_san(text);
            EXPECT_EQ(text_of(read), text_of(legal[i])) << fen << " " << text;
        }
    }
}

} // namespace
