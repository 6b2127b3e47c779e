// The comparison distribution: normalising frequencies, testing probabilities.
#include "analysis/comparison_distribution.h"

#include <cmath>

namespace peltovar {

namespace {

// The sum in index order, each partial sum rounded to double when stored.
double sumInOrder(const ComparisonDistribution& distribution) {
    double sum = 0.0;
    for (std::int32_t j = 0; j < distribution.count; ++j) {
        sum = distribution.probabilities[j] + sum;
    }
    return sum;
}

}  // namespace

DistributionVerdict prepareDistribution(std::int32_t distributionKind,
                                        ComparisonDistribution& distribution) {
    const double sum = sumInOrder(distribution);

    if (distributionKind == 0) {
        // Subtle: frequencies adding up to 0 would divide by zero; they do not
        // form a distribution, and nothing is divided.
        if (sum == 0.0) return DistributionVerdict::ZERO_FREQUENCIES;
        for (std::int32_t j = 0; j < distribution.count; ++j) {
            distribution.probabilities[j] = distribution.probabilities[j] / sum;
        }
        // Set, not added: the proportions need not add up to 1 exactly.
        distribution.probabilitySum = 1.0;
        distribution.differenceFromOne = 0.0;
        return DistributionVerdict::PROPORTIONS;
    }

    distribution.probabilitySum = sum;
    distribution.differenceFromOne = std::fabs(sum - 1.0);
    if (distribution.differenceFromOne >= FATAL_TOLERANCE) return DistributionVerdict::FATAL;
    if (distribution.differenceFromOne > WARNING_TOLERANCE) return DistributionVerdict::WARNING;
    return DistributionVerdict::WITHIN_TOLERANCE;
}

std::int32_t firstZeroProbability(const ComparisonDistribution& distribution) {
    for (std::int32_t j = 0; j < distribution.count; ++j)
        if (distribution.probabilities[j] == 0.0) return j + 1;
    return 0;
}

}  // namespace peltovar
