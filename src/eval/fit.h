// The logistic fit of an evaluation's weights to game results (the tuner's
// arithmetic; tools/tune.cpp reads the positions and writes the weights).
//
// An evaluation that is a weighted sum of feature counts, each feature with
// a midgame and an endgame weight blended by the position's phase:
//   eval = sum over features f of count_f * (mg_f * share + eg_f * (1 - share))
// from white's point of view, share being the midgame part (phase / 14). The
// expected score of a position is sigmoid(K * eval) = 1 / (1 + exp(-K * eval)),
// and the fit minimises the mean squared difference between it and the
// results of the games the positions came from (1, 0.5, 0 for white): first
// K alone with the weights given, then every weight by Adam (stochastic
// gradient descent with moment estimates) on mini-batches, epoch by epoch,
// keeping the weights of the epoch whose loss on a held-out set was lowest
// and stopping when that loss has not improved for a few epochs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Positions as sparse feature counts. Weights are laid out by feature:
// w[2 * f] the midgame weight, w[2 * f + 1] the endgame weight.
struct FitSet {
    int features = 0;            // number of features
    std::vector<uint16_t> index; // feature of each nonzero count
    std::vector<int16_t> count;  // the count
    std::vector<uint32_t> start; // first entry of each position in index/count; one more at the end
    std::vector<float> share;    // midgame share of each position, 0..1
    std::vector<float> result;   // game result for white: 1, 0.5, 0
};

// A set of features features, with no position yet.
void start_fit_set(FitSet *set, int features);
// Adds a position from its dense counts (features entries).
void add_fit_position(FitSet *set, const int *counts, double share, double result);
inline size_t fit_positions(const FitSet &set) {
    return set.share.size();
}

// The evaluation of position i with weights w.
double fit_eval(const FitSet &set, size_t i, const double *w);
// The mean squared error of sigmoid(k * eval) against the results.
double fit_loss(const FitSet &set, const std::vector<double> &w, double k);
// The K in [low, high] of least loss with the weights fixed, by a golden-
// section search on log K (the loss is unimodal in K for these sets).
double fit_k(const FitSet &set, const std::vector<double> &w, double low, double high);

struct AdamSettings {
    double rate = 1.0;       // step size, in weight units (centipawns)
    double beta1 = 0.9;      // decay of the mean of the gradients
    double beta2 = 0.999;    // decay of the mean of their squares
    int max_epochs = 200;    // passes over the training positions
    int patience = 4;        // epochs without a better held-out loss before stopping
    size_t batch = 16384;    // positions per step
    uint64_t seed = 1;       // order of the positions in each epoch
    std::vector<bool> fixed; // by weight (2 * features): left as given when true
    // a penalty of l2 * (w - start)^2 per weight on the loss that the steps
    // follow, drawing weights that the data says little about back to where
    // they started (0: none); the losses reported are the plain ones
    double l2 = 0;
};

struct EpochLoss {
    int epoch;
    double train; // loss on the training positions after the epoch
    double held;  // on the held-out positions
};

// Fits w (2 * features weights, the starting point on entry) to train by
// Adam with K fixed; returns the weights of the best held-out epoch, and the
// losses of every epoch (epoch 0: the starting point) in *losses.
std::vector<double> fit_adam(const FitSet &train, const FitSet &held, std::vector<double> w,
                             double k, const AdamSettings &settings, std::vector<EpochLoss> *losses,
                             void (*report)(const EpochLoss &));
