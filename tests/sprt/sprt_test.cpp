// The arithmetic of the gauntlet's SPRT: log-likelihood ratios of game and
// pair counts, the decision at the bounds, Elo with its interval.
//
// The expected values were computed apart from this code, from the two
// normal log-likelihoods N/(2v) ((m - s0)^2 - (m - s1)^2); the exact
// multinomial GSPRT agrees with them to about 1% on these samples.
#include <gtest/gtest.h>

#include <cmath>

#include "support/sprt.h"

namespace {

// Elo figures come first, then the error rates, alpha before beta; both default to 5%, which puts
// the bounds at plus and minus ln 19.
SprtBounds bounds_of(double elo0, double elo1, double alpha = 0.05, double beta = 0.05) {
    SprtBounds b;
    b.elo0 = elo0;
    b.elo1 = elo1;
    b.alpha = alpha;
    b.beta = beta;
    return b;
}

TEST(Sprt, BoundsAreTheLogsOfTheErrorRates) {
    EXPECT_NEAR(sprt_lower_bound(bounds_of(0, 5)), -2.944439, 1e-6);
    EXPECT_NEAR(sprt_upper_bound(bounds_of(0, 5)), 2.944439, 1e-6);
    // Unequal rates show which goes where: the lower bound is ln(beta / (1 - alpha)) = ln(0.1 /
    // 0.95), the upper ln((1 - beta) / alpha) = ln(0.9 / 0.05) = ln 18.
    EXPECT_NEAR(sprt_lower_bound(bounds_of(0, 5, 0.05, 0.1)), -2.251292, 1e-6);
    EXPECT_NEAR(sprt_upper_bound(bounds_of(0, 5, 0.05, 0.1)), 2.890372, 1e-6);
}

// Counts run from worst result to best, the order game_sample takes them in.
struct GameCase {
    long losses, draws, wins;
    double elo0, elo1;
    double llr;
    SprtDecision decision;
};

TEST(Sprt, LlrOfGameCounts) {
    const GameCase cases[] = {
        {0, 0, 0, 0, 5, 0.0, sprt_continue},
        {1000, 1000, 1100, 0, 5, 1.652990, sprt_continue},
        {1000, 1000, 1000, 0, 5, -0.465923, sprt_continue},
        {3000, 4000, 3000, 0, 5, -1.725640, sprt_continue},
        {500, 600, 650, 0, 10, 5.527407, sprt_accept_h1},
    };
    for (const GameCase &c : cases) {
        const double llr =
            sprt_llr(game_sample(c.losses, c.draws, c.wins), bounds_of(c.elo0, c.elo1));
        EXPECT_NEAR(llr, c.llr, 1e-5) << c.losses << " " << c.draws << " " << c.wins;
        EXPECT_EQ(sprt_decision(llr, bounds_of(c.elo0, c.elo1)), c.decision) << c.wins;
    }
}

// Pairs are counted by their joint score, from both games lost at index 0 to both won at index 4.
struct PairCase {
    long pairs[5];
    double elo0, elo1;
    double llr;
    SprtDecision decision;
};

// With bounds of -5 and 5 the two hypotheses lie evenly about a score of 0.5, so the ratio takes
// the sign of the score's lead over one half.
TEST(Sprt, LlrOfPairCounts) {
    const PairCase cases[] = {
        {{20, 180, 400, 200, 30}, 0, 5, 1.159364, sprt_continue},
        {{100, 600, 1300, 650, 100}, 0, 5, 0.402744, sprt_continue},
        {{30, 150, 300, 130, 20}, 0, 10, -4.413909, sprt_accept_h0},
        {{10, 40, 100, 60, 10}, -5, 5, 1.421396, sprt_continue},
        // no pair lost twice: the empty count weighs 0.001
        {{0, 3, 10, 9, 2}, 0, 10, 0.811634, sprt_continue},
    };
    for (const PairCase &c : cases) {
        const double llr = sprt_llr(pair_sample(c.pairs), bounds_of(c.elo0, c.elo1));
        EXPECT_NEAR(llr, c.llr, 1e-5) << c.pairs[0] << " " << c.pairs[4];
        EXPECT_EQ(sprt_decision(llr, bounds_of(c.elo0, c.elo1)), c.decision) << c.pairs[0];
    }
}

// The values straddle the bounds of 2.944439 on either side; equality itself is not pinned down.
TEST(Sprt, DecisionAtTheBounds) {
    const SprtBounds b = bounds_of(0, 5);
    EXPECT_EQ(sprt_decision(2.95, b), sprt_accept_h1);
    EXPECT_EQ(sprt_decision(2.94, b), sprt_continue);
    EXPECT_EQ(sprt_decision(-2.94, b), sprt_continue);
    EXPECT_EQ(sprt_decision(-2.95, b), sprt_accept_h0);
}

// kinds is 3 for game counts, which leave the last two entries zero and unread, or 5 for pair
// counts.
struct EloCase {
    int kinds;
    long counts[5];
    double elo, low, high;
};

TEST(Sprt, EloWithItsInterval) {
    const EloCase cases[] = {
        {3, {20, 20, 60}, 147.1907, 86.2240, 218.2532},
        {3, {200, 400, 400}, 70.4365, 53.7982, 87.4000},
        {5, {10, 30, 50, 30, 10}, 0.0, -31.0725, 31.0725},
        {5, {5, 20, 40, 25, 10}, 26.1067, -8.4577, 61.1965},
    };
    for (const EloCase &c : cases) {
        const ScoreSample sample = c.kinds == 3 ? game_sample(c.counts[0], c.counts[1], c.counts[2])
                                                : pair_sample(c.counts);
        const EloEstimate e = elo_estimate(sample);
        EXPECT_NEAR(e.elo, c.elo, 1e-3) << c.counts[0];
        EXPECT_NEAR(e.low, c.low, 1e-3) << c.counts[0];
        EXPECT_NEAR(e.high, c.high, 1e-3) << c.counts[0];
    }
    // every game won: the score is 1, an Elo without bound
    const EloEstimate all = elo_estimate(game_sample(0, 0, 8));
    EXPECT_TRUE(std::isinf(all.elo) && all.elo > 0);
    // The two conversions must undo each other, below an even score too.
    EXPECT_NEAR(score_of_elo(elo_of_score(0.3)), 0.3, 1e-12);
    EXPECT_NEAR(elo_of_score(score_of_elo(-250)), -250, 1e-9);
}

TEST(Sprt, ReadsItsParameters) {
    SprtBounds b;
    std::string error;
    ASSERT_TRUE(parse_sprt("elo0=-1.5 elo1=4 alpha=0.05 beta=0.1", &b, &error)) << error;
    EXPECT_DOUBLE_EQ(b.elo0, -1.5);
    EXPECT_DOUBLE_EQ(b.elo1, 4);
    EXPECT_DOUBLE_EQ(b.alpha, 0.05);
    EXPECT_DOUBLE_EQ(b.beta, 0.1);
    // b still holds the first call's values, so elo0 coming back as 0 shows that a key left out
    // gets its default, not what was there before.
    ASSERT_TRUE(parse_sprt("elo1=10", &b, &error)) << error;
    EXPECT_DOUBLE_EQ(b.elo0, 0);
    EXPECT_DOUBLE_EQ(b.elo1, 10);
    EXPECT_DOUBLE_EQ(b.alpha, 0.05);
    // In turn: equal hypotheses, an unknown key, a value that is no number, a zero rate, a rate
    // too large, a key without a value, and hypotheses in the wrong order.
    const char *const bad[] = {"elo0=5 elo1=5", "elo2=3", "elo1=x",       "alpha=0",
                               "beta=0.7",      "elo1",   "elo0=1 elo1=0"};
    for (const char *text : bad) {
        // Cleared each time, so that a message from an earlier text cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(parse_sprt(text, &b, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

} // namespace
