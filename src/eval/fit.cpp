// The logistic fit: loss, K by golden section, weights by Adam.
#include "eval/fit.h"

#include <cmath>
#include <numeric>

namespace {

// Fits evaluation weights to game results by turning positions into compact rows of nonzero
// feature counts and lowering a squared error over them. A set must be started before positions
// are added, since each row is delimited by offsets into shared index and count arrays. The loss
// runs every row through the blended evaluation and the sigmoid; both the search for K and the
// Adam loop judge their progress by it. K is an input to the Adam loop and stays constant there,
// so it has to be chosen first.
inline double sigmoid(double x) {
    return 1.0 / (1.0 + std::exp(-x));
}

// A small generator of our own for the order of the positions (xorshift64*).
struct Shuffle {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
};

} // namespace

void start_fit_set(FitSet *set, int features) {
    *set = FitSet{};
    set->features = features;
    // The leading 0 lets position i span start[i] to start[i + 1] without a special case for the
    // first; a position with no nonzero count gets two equal offsets.
    set->start.push_back(0);
}

void add_fit_position(FitSet *set, const int *counts, double share, double result) {
    for (int f = 0; f < set->features; ++f) {
        if (counts[f] == 0) continue;
        set->index.push_back(static_cast<uint16_t>(f));
        set->count.push_back(static_cast<int16_t>(counts[f]));
    }
    set->start.push_back(static_cast<uint32_t>(set->index.size()));
    set->share.push_back(static_cast<float>(share));
    set->result.push_back(static_cast<float>(result));
}

double fit_eval(const FitSet &set, size_t i, const double *w) {
    const double s = set.share[i];
    double mg = 0, eg = 0;
    for (uint32_t j = set.start[i]; j < set.start[i + 1]; ++j) {
        const int f = set.index[j];
        mg += set.count[j] * w[2 * f];
        eg += set.count[j] * w[2 * f + 1];
    }
    // For one feature with count 2, weights 10 and 20 and share 0.25, mg is 20 and eg is 40,
    // giving 5 + 30 = 35.
    return mg * s + eg * (1 - s);
}

double fit_loss(const FitSet &set, const std::vector<double> &w, double k) {
    const size_t n = fit_positions(set);
    if (n == 0) return 0;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = set.result[i] - sigmoid(k * fit_eval(set, i, w.data()));
        sum += d * d;
    }
    return sum / static_cast<double>(n);
}

double fit_k(const FitSet &set, const std::vector<double> &w, double low, double high) {
    // golden section on log K
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    // Both bounds must be positive for the logarithm.
    double a = std::log(low), b = std::log(high);
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    double fc = fit_loss(set, w, std::exp(c)), fd = fit_loss(set, w, std::exp(d));
    for (int step = 0; step < 60 && b - a > 1e-6; ++step) {
        if (fc < fd) {
            // The old c already sits at the new d: on 0..1 the points are 0.382 and 0.618, and
            // 0.618 of the shortened interval is 0.382 again. So each step costs one loss
            // evaluation, not two.
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = fit_loss(set, w, std::exp(c));
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = fit_loss(set, w, std::exp(d));
        }
    }
    return std::exp((a + b) / 2);
}

std::vector<double> fit_adam(const FitSet &train, const FitSet &held, std::vector<double> w,
                             double k, const AdamSettings &settings, std::vector<EpochLoss> *losses,
                             void (*report)(const EpochLoss &)) {
    const size_t n = fit_positions(train);
    const size_t weights = w.size();
    std::vector<double> m(weights, 0), v(weights, 0), gradient(weights, 0);
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Adding 1 gives seed 0 a nonzero state; from state 0 the xorshift would yield only zeros.
    Shuffle shuffle{settings.seed * 0x9E3779B97F4A7C15ull + 1};
    std::vector<double> best = w;
    const std::vector<double> anchor = w;
    EpochLoss start{0, fit_loss(train, w, k), fit_loss(held, w, k)};
    double best_held = start.held;
    if (losses) losses->push_back(start);
    if (report) report(start);
    long step = 0;
    int since_best = 0;
    // The test on n also protects n - 1 below, which would wrap around for an empty set.
    for (int epoch = 1; epoch <= settings.max_epochs && n > 0; ++epoch) {
        for (size_t i = n - 1; i > 0; --i) {
            const size_t j = shuffle.next() % (i + 1);
            std::swap(order[i], order[j]);
        }
        for (size_t first = 0; first < n; first += settings.batch) {
            const size_t last = first + settings.batch < n ? first + settings.batch : n;
            std::fill(gradient.begin(), gradient.end(), 0.0);
            for (size_t b = first; b < last; ++b) {
                const size_t i = order[b];
                const double p = sigmoid(k * fit_eval(train, i, w.data()));
                // d/d eval of (result - p)^2
                const double g = -2.0 * (train.result[i] - p) * p * (1 - p) * k;
                const double s = train.share[i];
                for (uint32_t j = train.start[i]; j < train.start[i + 1]; ++j) {
                    const int f = train.index[j];
                    const double c = g * train.count[j];
                    gradient[2 * f] += c * s;
                    gradient[2 * f + 1] += c * (1 - s);
                }
            }
            // Counted before the corrections, because at step 0 both would be 0 and are divisors
            // below.
            ++step;
            const double scale = 1.0 / static_cast<double>(last - first);
            const double correction1 = 1 - std::pow(settings.beta1, static_cast<double>(step));
            const double correction2 = 1 - std::pow(settings.beta2, static_cast<double>(step));
            for (size_t q = 0; q < weights; ++q) {
                if (!settings.fixed.empty() && settings.fixed[q]) continue;
                const double g = gradient[q] * scale + 2 * settings.l2 * (w[q] - anchor[q]);
                m[q] = settings.beta1 * m[q] + (1 - settings.beta1) * g;
                v[q] = settings.beta2 * v[q] + (1 - settings.beta2) * g * g;
                // The moments start at 0 and are too small early on: at step 1 with beta1 0.9, m
                // is 0.1 g, and dividing by 0.1 restores g.
                const double mh = m[q] / correction1, vh = v[q] / correction2;
                w[q] -= settings.rate * mh / (std::sqrt(vh) + 1e-8);
            }
        }
        EpochLoss e{epoch, fit_loss(train, w, k), fit_loss(held, w, k)};
        if (losses) losses->push_back(e);
        if (report) report(e);
        // Training continues from the current w even after a worse epoch; only best is held back.
        // A tie counts as no improvement.
        if (e.held < best_held) {
            best_held = e.held;
            best = w;
            since_best = 0;
        } else if (++since_best >= settings.patience) {
            break;
        }
    }
    return best;
}
