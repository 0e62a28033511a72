// The sequential probability ratio test and the Elo of a match score.
#include "support/sprt.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Reads the settings of a sequential test, turns match results into weighted score samples, and
// derives from them a log-likelihood ratio, a decision and an Elo interval. game_sample and
// pair_sample give games and pairs the same form, so moments serves both through one mean and
// variance. sprt_llr feeds sprt_decision, while elo_estimate works from the sample alone. No state
// is kept between calls.
std::vector<std::string> words_of(const std::string &text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The mean and the variance of a sample, with the given weight for outcomes
// never seen; false when the sample is empty.
bool moments(const ScoreSample &sample, double unseen, double *n, double *mean, double *variance) {
    // Ten wins and nothing else, with unseen 0.001, give a count of 10.002 and a mean of about
    // 0.99985, so the variance stays above zero. With unseen 0 the same sample has variance 0.
    double count = 0, sum = 0;
    for (int i = 0; i < sample.kinds; ++i) {
        const double c = sample.counts[i] > 0 ? sample.counts[i] : unseen;
        count += c;
        sum += c * sample.values[i];
    }
    if (count <= 0) return false;
    const double m = sum / count;
    double squares = 0;
    for (int i = 0; i < sample.kinds; ++i) {
        const double c = sample.counts[i] > 0 ? sample.counts[i] : unseen;
        squares += c * (sample.values[i] - m) * (sample.values[i] - m);
    }
    *n = count;
    *mean = m;
    *variance = squares / count;
    return true;
}

} // namespace

bool parse_sprt(const std::string &text, SprtBounds *bounds, std::string *error) {
    // Values gather in a local copy, so *bounds is untouched when parsing fails.
    SprtBounds b;
    for (const std::string &word : words_of(text)) {
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        double *field = name == "elo0"    ? &b.elo0
                        : name == "elo1"  ? &b.elo1
                        : name == "alpha" ? &b.alpha
                        : name == "beta"  ? &b.beta
                                          : nullptr;
        // Without an equals sign substr returns the whole word, so a bare "elo0" does find its
        // field; the second test turns it away.
        if (field == nullptr || equals == std::string::npos) {
            *error = "unknown word " + word + " (elo0=, elo1=, alpha=, beta=)";
            return false;
        }
        const std::string number = word.substr(equals + 1);
        char *end = nullptr;
        *field = std::strtod(number.c_str(), &end);
        // For "elo0=" strtod stops at the terminating null, just as after a good number, so
        // emptiness needs its own test. "5x" leaves end at the x, and "inf" or "nan" read well but
        // are not finite.
        if (number.empty() || *end != '\0' || !std::isfinite(*field)) {
            *error = "not a number: " + word;
            return false;
        }
    }
    // With both rates below 0.5 the lower bound is negative and the upper positive, so an LLR of 0
    // means continue.
    if (!(b.alpha > 0 && b.alpha < 0.5 && b.beta > 0 && b.beta < 0.5)) {
        *error = "alpha and beta must lie between 0 and 0.5";
        return false;
    }
    if (!(b.elo1 > b.elo0)) {
        *error = "elo1 must be above elo0";
        return false;
    }
    *bounds = b;
    return true;
}

double score_of_elo(double elo) {
    return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0));
}

double elo_of_score(double score) {
    // Scores outside 0 to 1 do arrive here, since elo_estimate adds and subtracts a margin.
    if (score <= 0) return -INFINITY;
    if (score >= 1) return INFINITY;
    return -400.0 * std::log10(1.0 / score - 1.0);
}

ScoreSample game_sample(long losses, long draws, long wins) {
    ScoreSample s;
    s.kinds = 3;
    const long counts[3] = {losses, draws, wins};
    for (int i = 0; i < 3; ++i) {
        s.counts[i] = static_cast<double>(counts[i]);
        s.values[i] = i / 2.0;
    }
    return s;
}

ScoreSample pair_sample(const long pairs[5]) {
    ScoreSample s;
    s.kinds = 5;
    for (int i = 0; i < 5; ++i) {
        s.counts[i] = static_cast<double>(pairs[i]);
        s.values[i] = i / 4.0;
    }
    return s;
}

double sprt_llr(const ScoreSample &sample, const SprtBounds &bounds) {
    double n, mean, variance;
    double seen = 0;
    for (int i = 0; i < sample.kinds; ++i)
        seen += sample.counts[i];
    // The raw counts are summed first because the 0.001 weights would make an empty sample look
    // filled.
    if (seen <= 0 || !moments(sample, 0.001, &n, &mean, &variance) || variance <= 0) return 0;
    const double s0 = score_of_elo(bounds.elo0);
    const double s1 = score_of_elo(bounds.elo1);
    // The sign turns at the midpoint of s0 and s1. For 300 losses, 400 draws and 300 wins with Elo
    // 0 against 5, the mean is 0.5, the variance 0.15, s1 about 0.5072, and the LLR about -0.17.
    return n * (s1 - s0) * (2 * mean - s0 - s1) / (2 * variance);
}

double sprt_lower_bound(const SprtBounds &bounds) {
    return std::log(bounds.beta / (1 - bounds.alpha));
}

double sprt_upper_bound(const SprtBounds &bounds) {
    return std::log((1 - bounds.beta) / bounds.alpha);
}

SprtDecision sprt_decision(double llr, const SprtBounds &bounds) {
    if (llr >= sprt_upper_bound(bounds)) return sprt_accept_h1;
    if (llr <= sprt_lower_bound(bounds)) return sprt_accept_h0;
    return sprt_continue;
}

EloEstimate elo_estimate(const ScoreSample &sample) {
    EloEstimate e;
    double n, mean, variance;
    if (!moments(sample, 0, &n, &mean, &variance)) return e;
    // The margin is taken on the score and converted afterwards, so the Elo interval need not be
    // symmetric.
    const double margin = 1.96 * std::sqrt(variance / n);
    e.score = mean;
    e.elo = elo_of_score(mean);
    e.low = elo_of_score(mean - margin);
    e.high = elo_of_score(mean + margin);
    return e;
}
