// The strong evaluation: colour symmetry over every position of the shipped
// games and of a table of set-ups, feature counts against positions worked
// out by hand, and the engine's weighted sum against the counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "book/pgn.h"
#include "eval/strong_eval.h"
#include "eval/strong_weights.h"
#include "position/keys.h"
#include "position/makemove.h"
#include "position/position.h"
#include "position/san.h"
#include "support/setup.h"

namespace {

// The counts of the position and of its colour mirror are each other's
// negation, feature by feature, and so are the two evaluations; the
// position is left as found (mirrored twice).
::testing::AssertionResult mirror_negates() {
    int counts[strong_feature_count], mirrored[strong_feature_count];
    strong_eval_features(counts);
    const int value = strong_evaluate();
    mirror_position();
    strong_eval_features(mirrored);
    const int mirrored_value = strong_evaluate();
    mirror_position();
    for (int i = 0; i < strong_feature_count; ++i)
        if (mirrored[i] != -counts[i]) {
            int offset = 0;
            const char *group = strong_feature_group(i, &offset);
            return ::testing::AssertionFailure() << group << "[" << offset << "]: " << counts[i]
                                                 << " and mirrored " << mirrored[i];
        }
    // the value is for the side to move, who changes colour with the mirror
    if (mirrored_value != value)
        return ::testing::AssertionFailure()
               << "value " << value << ", mirrored " << mirrored_value;
    return ::testing::AssertionSuccess();
}

// The weighted sum the engine computes (with its pawn cache) is the blend of
// the counts times the weights.
int sum_of_counts() {
    int counts[strong_feature_count];
    strong_eval_features(counts);
    long mg = 0, eg = 0;
    for (int i = 0; i < strong_feature_count; ++i) {
        // the groups games rejected are weighed 0
        if (strong_feature_in_groups(i, strong_rejected_groups)) continue;
        mg += static_cast<long>(strong_weights[i][0]) * counts[i];
        eg += static_cast<long>(strong_weights[i][1]) * counts[i];
    }
    const int p = strong_eval_phase();
    return static_cast<int>((mg * p + eg * (strong_phase_full - p)) / strong_phase_full);
}

TEST(StrongEval, EveryPositionOfTheShippedGamesIsSymmetric) {
    const std::string path = std::string(KETRIL_SOURCE_DIR) + "/data/selfplay.pgn";
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << path;
    static PgnReader reader;
    start_pgn_reader(&reader, file);
    PgnToken token;
    init_hash_keys(); // the evaluation's cache goes by the position key
    new_game();
    long positions = 0, games = 0;
    bool in_game = false;
    while (next_pgn_token(&reader, &token)) {
        const char *t = token.text;
        if (t[0] == '[') { // a tag pair: the rest of its line
            skip_pgn_line(&reader);
            if (in_game) {
                new_game();
                in_game = false;
            }
            continue;
        }
        if (std::strcmp(t, "1-0") == 0 || std::strcmp(t, "0-1") == 0 ||
            std::strcmp(t, "1/2-1/2") == 0 || std::strcmp(t, "*") == 0) {
            new_game();
            in_game = false;
            ++games;
            continue;
        }
        if (std::strchr(t, '.') != nullptr && !looks_like_san(t)) continue; // move number
        const Move move = parse_san(t);
        ASSERT_NE(move.from, 0) << "game " << games + 1 << ": " << t;
        make_game_move(move);
        in_game = true;
        ++positions;
        ASSERT_TRUE(mirror_negates()) << "game " << games + 1 << " after " << t;
        ASSERT_EQ(strong_evaluate_white(), sum_of_counts())
            << "game " << games + 1 << " after " << t;
        // the portable sum and the one on the processor's bit instructions
        // agree (each first in turn, to fill the pawn cache)
        const bool portable_first = (positions & 1) != 0;
        strong_eval_use_bit_instructions(!portable_first);
        const int first = strong_evaluate_white();
        strong_eval_use_bit_instructions(portable_first);
        ASSERT_EQ(strong_evaluate_white(), first) << "game " << games + 1 << " after " << t;
        strong_eval_use_bit_instructions(true);
    }
    std::fclose(file);
    EXPECT_GT(games, 1000);
    EXPECT_GT(positions, 50000);
}

struct CountCase {
    const char *placement;
    int side;
    int feature; // a group's first feature plus the offset
    int expected;
};

// Counts worked out by hand (white's less black's).
const CountCase count_cases[] = {
    // material: two white nightriders against one black
    {"4k3/8/8/8/8/8/8/1N2K1Nn w - -", white, sf_material + 1, 1},
    // a nightrider on a1 of an empty board reaches b3, c5, d7 and c2, e3, g4
    {"7k/8/8/8/8/8/8/N3K3 w - -", white, sf_mobility_knight + 6, 1},
    // a white passed pawn on e6 (relative rank 6) with a free way
    {"k7/8/4P3/8/8/8/8/K7 w - -", white, sf_passed_rank + 4, 1},
    {"k7/8/4P3/8/8/8/8/K7 w - -", white, sf_passed_free + 4, 1},
    // the same pawn with a black rook in front: passed, not free
    {"k3r3/8/4P3/8/8/8/8/K7 w - -", white, sf_passed_free + 4, 0},
    // a black pawn beside the way ahead stops it being passed
    {"k7/3p4/4P3/8/8/8/8/K7 w - -", white, sf_passed_rank + 4, 0},
    // doubled white pawns on the c-file, isolated both
    {"k7/8/8/8/2P5/2P5/8/K7 w - -", white, sf_doubled, 1},
    {"k7/8/8/8/2P5/2P5/8/K7 w - -", white, sf_isolated, 2},
    // a black rook on the second rank (its seventh) and an open file
    {"k7/8/8/8/8/8/3r4/K7 b - -", black, sf_rook_seventh, -1},
    {"k7/8/8/8/8/8/3r4/K7 b - -", black, sf_rook_open, -1},
    // a white bishop pair
    {"k7/8/8/8/8/8/8/K1BB4 w - -", white, sf_bishop_pair, 1},
    // a black queen attacked by a white pawn, white to move: a threat of
    // the side to move on a queen by a lower piece
    {"k7/8/8/3q4/4P3/8/8/K7 w - -", white, sf_threat_to_move + 3, 1},
    // the same with black to move: the queen's own attack on the pawn is
    // on an undefended pawn, and white's threat waits
    {"k7/8/8/3q4/4P3/8/8/K7 b - -", black, sf_threat_waiting + 3, 1},
    {"k7/8/8/3q4/4P3/8/8/K7 b - -", black, sf_threat_to_move + 5, -1},
    // a nightrider on a1 attacks the black king's zone from afar (c5 d7
    // line: d7 is beside the king on e8... and c2-e3-g4 line misses)
    {"4k3/8/8/8/8/8/8/N3K3 w - -", white, sf_king_attack + 0, 1},
    // tempo
    {"4k3/8/8/8/8/8/8/4K3 b - -", black, sf_tempo, -1},
};

TEST(StrongEval, CountsOfPositionsWorkedOutByHand) {
    for (const CountCase &c : count_cases) {
        std::string placement = c.placement;
        placement = placement.substr(0, placement.find(' '));
        ASSERT_TRUE(set_position(placement.c_str(), c.side)) << c.placement;
        int counts[strong_feature_count];
        strong_eval_features(counts);
        int offset = 0;
        const char *group = strong_feature_group(c.feature, &offset);
        EXPECT_EQ(counts[c.feature], c.expected)
            << c.placement << ": " << group << "[" << offset << "]";
        EXPECT_TRUE(mirror_negates()) << c.placement;
    }
}

// A rook that leaves its corner and comes back has lost its right, but
// position_key's castling terms follow the king only, so the position has
// the key it had before. The evaluation weighs the rights, and its cache
// must not hand back the value worked out with them.
TEST(StrongEval, PositionsWithTheSameKeyAndOtherRightsHaveTheirOwnValues) {
    ASSERT_TRUE(set_position("r3kb1r/8/8/8/8/8/8/R3KB1R", white));
    const HashKey key = position_key;
    const int rights = kept_castling_rights;
    const int value = strong_evaluate();
    for (const char *san : {"Rh2", "Bd6", "Rh1", "Bf8"}) {
        const Move move = parse_san(san);
        ASSERT_NE(move.from, 0) << san;
        make_game_move(move);
    }
    ASSERT_EQ(position_key.low, key.low);
    ASSERT_EQ(position_key.high, key.high);
    ASSERT_NE(kept_castling_rights, rights);
    // the value of a position set up with the rights it has now
    const int after = strong_evaluate();
    const int rights_after = kept_castling_rights;
    ASSERT_TRUE(set_position("r3kb1r/8/8/8/8/8/8/R3KB1R", white));
    mark_moved({h1});
    ASSERT_EQ(kept_castling_rights, rights_after);
    EXPECT_EQ(after, strong_evaluate());
    EXPECT_NE(after, value);
}

} // namespace
