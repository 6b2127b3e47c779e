// The comparison distribution: frequencies turned into proportions, or
// probabilities tested against the tolerances of their sum.
#pragma once

#include <cstdint>

namespace peltovar {

// A difference of the probabilities' sum from 1 of this much or more is fatal.
inline constexpr double FATAL_TOLERANCE = 0.05;
// A difference of more than this draws the warning.
inline constexpr double WARNING_TOLERANCE = 0.01;

// One per run. `probabilities` points into the working storage of the run and
// holds `count` values (the table's columns).
struct ComparisonDistribution {
    double* probabilities = nullptr;
    std::int32_t count = 0;
    // 1.0 for frequencies; the sum of the values as read for probabilities.
    double probabilitySum = 0.0;
    // |sum - 1|, for probabilities only (0 for frequencies).
    double differenceFromOne = 0.0;
};

// What preparing the distribution found.
enum class DistributionVerdict : std::uint8_t {
    // Frequencies, now divided by their sum.
    PROPORTIONS,
    // Frequencies adding up to 0: they form no distribution and stay as read.
    ZERO_FREQUENCIES,
    // Probabilities off by WARNING_TOLERANCE or less.
    WITHIN_TOLERANCE,
    // Probabilities off by more than WARNING_TOLERANCE and less than FATAL_TOLERANCE.
    WARNING,
    // Probabilities off by FATAL_TOLERANCE or more.
    FATAL,
};

// Turns the values as read into the run's distribution and says what it
// found. Kind 0 (frequencies): each value is divided by their sum and
// probabilitySum is set to 1, unless the sum is 0. Any other kind
// (probabilities): the values stay as read, whatever the verdict;
// probabilitySum and differenceFromOne are set. Writes nothing and stops
// nothing: the caller reports the verdict and decides whether the run goes on.
[[nodiscard]] DistributionVerdict prepareDistribution(std::int32_t distributionKind,
                                                      ComparisonDistribution& distribution);

// The first column (from 1) whose probability is zero, or 0 when none is.
std::int32_t firstZeroProbability(const ComparisonDistribution& distribution);

}  // namespace peltovar
