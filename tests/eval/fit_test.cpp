// The tuner's fit on made-up positions: counts drawn at random, labelled with
// the expected score of known weights, must give those weights and that K
// back, with the loss falling on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "eval/fit.h"

namespace {

constexpr int features = 6;
// midgame, endgame weight by feature
const double true_weights[2 * features] = {100, 60, -40, 20, 35, 35, 0, 80, 15, -25, -70, -10};
constexpr double true_k = 0.004;

struct Draw {
    uint64_t state;
    int below(int n) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<int>((state * 0x2545F4914F6CDD1Dull >> 33) % static_cast<uint64_t>(n));
    }
};

// n positions with counts -3..3 (most features absent in each), random phase,
// and as result the expected score under the true weights.
FitSet made_up(int n, uint64_t seed) {
    FitSet set;
    start_fit_set(&set, features);
    Draw draw{seed};
    const std::vector<double> w(true_weights, true_weights + 2 * features);
    for (int i = 0; i < n; ++i) {
        int counts[features];
        for (int &c : counts)
            c = draw.below(2) == 0 ? 0 : draw.below(7) - 3;
        const double share = draw.below(15) / 14.0;
        add_fit_position(&set, counts, share, 0); // result filled below
        const double eval = fit_eval(set, fit_positions(set) - 1, w.data());
        set.result.back() = static_cast<float>(1 / (1 + std::exp(-true_k * eval)));
    }
    return set;
}

TEST(Fit, KIsFoundFromTheWeightsThatLabelledThePositions) {
    const FitSet set = made_up(4000, 11);
    const std::vector<double> w(true_weights, true_weights + 2 * features);
    EXPECT_NEAR(fit_k(set, w, 1e-4, 0.1), true_k, true_k * 0.01);
    EXPECT_LT(fit_loss(set, w, true_k), 1e-10);
    EXPECT_GT(fit_loss(set, w, 2 * true_k), 1e-5);
}

TEST(Fit, AdamRecoversTheWeightsAndTheLossFalls) {
    const FitSet train = made_up(20000, 3);
    const FitSet held = made_up(2000, 5);
    AdamSettings settings;
    settings.rate = 2.0;
    settings.batch = 1024;
    settings.max_epochs = 120;
    settings.patience = 120;
    std::vector<EpochLoss> losses;
    const std::vector<double> w = fit_adam(train, held, std::vector<double>(2 * features, 0.0),
                                           true_k, settings, &losses, nullptr);
    for (int q = 0; q < 2 * features; ++q)
        EXPECT_NEAR(w[q], true_weights[q], 3.0) << "weight " << q;
    ASSERT_GE(losses.size(), 10u);
    EXPECT_LT(losses.back().held, losses.front().held / 100);
    // falling over the first epochs, before the noise of the steps
    for (int e = 1; e < 5; ++e)
        EXPECT_LT(losses[e].train, losses[e - 1].train) << "epoch " << e;
}

TEST(Fit, FixedWeightsStayAndTheBestHeldOutEpochIsKept) {
    const FitSet train = made_up(5000, 7);
    const FitSet held = made_up(1000, 9);
    AdamSettings settings;
    settings.batch = 512;
    settings.max_epochs = 30;
    settings.patience = 2;
    settings.fixed.assign(2 * features, false);
    settings.fixed[0] = true; // the first midgame weight held at its start
    std::vector<double> start(2 * features, 0.0);
    start[0] = 100;
    std::vector<EpochLoss> losses;
    const std::vector<double> w = fit_adam(train, held, start, true_k, settings, &losses, nullptr);
    EXPECT_EQ(w[0], 100);
    double best = losses.front().held;
    for (const EpochLoss &e : losses)
        best = std::min(best, e.held);
    EXPECT_DOUBLE_EQ(fit_loss(held, w, true_k), best);
}

} // namespace
