// The sequential probability ratio test of engine matches and the Elo of a
// match score, for the gauntlet.
//
// A match is a sample of scores in [0, 1]: one per game (trinomial: a loss
// 0, a draw 1/2, a win 1) or one per pair of games played from the same
// opening with colours reversed (pentanomial: the pair's average, 0, 1/4,
// 1/2, 3/4 or 1). The pairs take the opening's bias out of the variance, so
// a test on pairs decides with fewer games.
//
// The test weighs H0 "the Elo difference is elo0" against H1 "it is elo1"
// (logistic Elo: a score s is -400 log10(1/s - 1) Elo). Its log-likelihood
// ratio is the generalized SPRT's normal approximation: with N samples of
// mean m and variance v, and s0, s1 the scores of elo0 and elo1,
//   LLR = N (s1 - s0) (2 m - s0 - s1) / (2 v).
// The test stops when the LLR leaves [log(beta / (1 - alpha)),
// log((1 - beta) / alpha)]: below, H0 is accepted (the change is rejected);
// above, H1 is accepted. alpha and beta are the two error rates.
#pragma once

#include <string>

// The hypotheses and error rates of a test.
struct SprtBounds {
    double elo0 = 0;
    double elo1 = 5;
    double alpha = 0.05;
    double beta = 0.05;
};

enum SprtDecision : int { sprt_continue, sprt_accept_h0, sprt_accept_h1 };

// Outcomes counted by score: counts[i] samples scored values[i].
struct ScoreSample {
    int kinds = 0; // 3 for games, 5 for pairs
    double counts[5] = {};
    double values[5] = {};
};

// A mean score and its spread, as Elo.
struct EloEstimate {
    double elo = 0;  // logistic Elo of the mean score
    double low = 0;  // the 95% interval (normal approximation)
    double high = 0; // -INFINITY / +INFINITY at a score of 0 or 1
    double score = 0;
};

// Reads "elo0=0 elo1=5 alpha=0.05 beta=0.05" (any order, blanks between,
// each word optional: the defaults above). False with a reason in *error for
// an unknown word, a number that does not read, alpha or beta outside
// (0, 0.5), or elo1 not above elo0.
bool parse_sprt(const std::string &text, SprtBounds *bounds, std::string *error);

// The logistic score of an Elo difference, and its inverse.
double score_of_elo(double elo);
double elo_of_score(double score);

// Games counted as losses, draws and wins.
ScoreSample game_sample(long losses, long draws, long wins);
// Pairs counted by the pair's points in half points: pairs[0] lost both
// games, pairs[4] won both.
ScoreSample pair_sample(const long pairs[5]);

// The log-likelihood ratio of the sample (0 with no samples). An outcome
// never seen counts as 0.001 of a sample, so that a sample of one outcome
// only (say, every game won) still has a variance and can decide.
double sprt_llr(const ScoreSample &sample, const SprtBounds &bounds);
double sprt_lower_bound(const SprtBounds &bounds); // log(beta / (1 - alpha))
double sprt_upper_bound(const SprtBounds &bounds); // log((1 - beta) / alpha)
SprtDecision sprt_decision(double llr, const SprtBounds &bounds);

// The Elo of the sample's mean score with its 95% interval, from the
// variance of the samples (per game or per pair), without the 0.001 counts.
EloEstimate elo_estimate(const ScoreSample &sample);
