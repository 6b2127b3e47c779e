// The Monte Carlo p-value of a row: tables of the row's total drawn from the
// multinomial distribution of the comparison probabilities, and the share of
// them whose chi-square reaches the row's.
#pragma once

#include <cstdint>
#include <random>

#include "analysis/binomial_sampler.h"
#include "job/job_settings.h"

namespace peltovar {

// Most and fewest tables a row may be given (--simulate B).
inline constexpr std::int64_t FEWEST_SIMULATED_TABLES = 1;
inline constexpr std::int64_t MOST_SIMULATED_TABLES = 10'000'000;

// A drawn chi-square counts when it is at least (1 − 64 ε) times the row's,
// ε the machine epsilon of doubles, so that rounding does not decide.
inline constexpr double SIMULATION_TOLERANCE = 1.0 - 64.0 * 2.220446049250313e-16;

// What the draws of one row need, worked out once for the row.
struct SimulatedRow {
    std::int32_t columnCount = 0;
    std::int64_t total = 0;
    // SIMULATION_TOLERANCE times the row's chi-square.
    double threshold = 0.0;
    // For column j, p_j / (p_j + ... + p_k): the probability of column j
    // among the columns from j on, for the conditional binomial draws.
    BinomialShare conditional[MAX_CATEGORIES] = {};
    double expected[MAX_CATEGORIES] = {};
    double rootExpected[MAX_CATEGORIES] = {};
};

// The row of `columnCount` (1 to MAX_CATEGORIES) columns of positive
// probabilities and expected frequencies, of total `total` (1 or more) and
// chi-square `chiSquare`.
SimulatedRow prepareSimulatedRow(const double* probabilities, const double* expected,
                                 std::int32_t columnCount, std::int64_t total, double chiSquare);

// Draws `tables` tables of the row (each column a binomial draw from what the
// columns before it left) and returns how many have a chi-square, computed
// as the row's own is, of at least row.threshold. The time grows with tables
// and columns, not with the total. The draws go on from the state of
// `engine`: `tables` at once or in parts gives the same count.
std::int64_t countSimulatedAtLeast(const SimulatedRow& row, std::int64_t tables,
                                   std::mt19937_64& engine);

// (1 + atLeast) / (tables + 1): the p-value of `tables` draws of which
// `atLeast` reached the row's chi-square.
double simulatedPValue(std::int64_t atLeast, std::int64_t tables);

}  // namespace peltovar
