// Random draws for the Monte Carlo p-values: uniform numbers and an exact
// binomial sampler on std::mt19937_64, whose output the C++ standard fixes,
// so that a seed gives the same draws with every compiler and library.
#pragma once

#include <cstdint>
#include <random>

namespace peltovar {

// A uniform number in the open interval (0, 1): the top 53 bits of one output
// of `engine`, and a half, times 2^-53. Never 0 and never 1.
double drawUniform(std::mt19937_64& engine);

// The probability of a trial's success as the draws use it, worked out once
// for draws of any number of trials: min(p, 1 − p), its complement and their
// ratio, and whether the failures are drawn instead (p above one half).
struct BinomialShare {
    double p = 0.0;
    double q = 1.0;
    double odds = 0.0;
    bool failures = false;
};

// The share of probability `p` (0 to 1; below 0 counts as 0, above 1 as 1).
BinomialShare binomialShare(double p);

// A draw from the binomial distribution of `trials` trials (0 or more) of
// the probability of `share`: exact for any trials and p, up to the rounding
// of doubles. A mean trials × min(p, 1 − p) below BINOMIAL_INVERSION_MEAN is
// drawn by inversion of the distribution function from 0 up, in time that
// grows with the mean; a larger one by Hörmann's transformed rejection with
// decomposition (BTRD), in a time that does not.
inline constexpr double BINOMIAL_INVERSION_MEAN = 10.0;
std::int64_t drawBinomial(std::mt19937_64& engine, std::int64_t trials,
                          const BinomialShare& share);

// The Stirling series' remainder: log(k!) − ((k + 1/2) log(k + 1) − (k + 1) +
// log(2π)/2), from a table for k below 10 and from the series above.
double stirlingRemainder(std::int64_t k);

}  // namespace peltovar
