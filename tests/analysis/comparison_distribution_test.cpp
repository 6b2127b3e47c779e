// The comparison distribution: frequencies turned into proportions,
// probabilities tested against the .05 and .01 tolerances. Plain values in,
// verdicts and numbers out.
#include "analysis/comparison_distribution.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace peltovar;

namespace {

// The distribution prepared from `values` of `kind`: the values as it leaves
// them, its sum and difference from 1, and the verdict.
struct Prepared {
    std::vector<double> values;
    ComparisonDistribution distribution;  // probabilities not kept: see `values`
    DistributionVerdict verdict;
};

Prepared prepare(std::int32_t kind, std::vector<double> values) {
    ComparisonDistribution distribution;
    distribution.probabilities = values.data();
    distribution.count = static_cast<std::int32_t>(values.size());
    const DistributionVerdict verdict = prepareDistribution(kind, distribution);
    distribution.probabilities = nullptr;
    return {std::move(values), distribution, verdict};
}

struct ToleranceCase {
    std::vector<double> probabilities;
    DistributionVerdict verdict;
    double difference;  // as computed, in double arithmetic
    double sum;
};

TEST(AnalysisComparisonDistribution, ProbabilitiesAgainstTheTolerances) {
    using V = DistributionVerdict;
    // The order of addition and the rounding of each partial sum decide the
    // borderline cases: .5 .45 and .2 .2 .2 .2 .15 both add up to .95 on paper.
    const ToleranceCase cases[] = {
        {{.5, .45}, V::FATAL, 0.050000000000000044, 0.95},
        {{.5, .56}, V::FATAL, 0.06000000000000005, 1.06},
        {{.2, .2, .2, .2, .15}, V::WARNING, 0.04999999999999993, 0.9500000000000001},
        {{.33, .33, .33}, V::WARNING, 0.010000000000000009, 0.99},
        {{.3, .3, .37}, V::WARNING, 0.030000000000000027, 0.97},
        {{.3, .3, .38}, V::WARNING, 0.020000000000000018, 0.98},
        {{.3, .3, .395}, V::WITHIN_TOLERANCE, 0.0050000000000000044, 0.995},
        {{.25, .25, .25, .25}, V::WITHIN_TOLERANCE, 0.0, 1.0},
        {{.1, .1, .1, .1, .1, .1, .1, .1, .1, .1}, V::WITHIN_TOLERANCE, 1.1102230246251565e-16,
         0.9999999999999999},
    };
    for (const ToleranceCase& c : cases) {
        ::testing::Message trace;
        for (double p : c.probabilities) trace << p << ' ';
        SCOPED_TRACE(trace);
        const Prepared p = prepare(1, c.probabilities);
        EXPECT_EQ(p.verdict, c.verdict);
        EXPECT_EQ(p.distribution.differenceFromOne, c.difference);
        EXPECT_EQ(p.distribution.probabilitySum, c.sum);
        EXPECT_EQ(p.values, c.probabilities) << "probabilities are used as read";
    }
}

TEST(AnalysisComparisonDistribution, AnyKindOtherThanZeroMeansProbabilities) {
    for (std::int32_t kind : {1, 2, 7, -1}) {
        const Prepared p = prepare(kind, {1, 3});
        EXPECT_EQ(p.verdict, DistributionVerdict::FATAL) << "kind " << kind;
        EXPECT_EQ(p.distribution.differenceFromOne, 3.0) << "kind " << kind;
        EXPECT_EQ(p.values, (std::vector<double>{1, 3})) << "kind " << kind;
    }
}

struct FrequencyCase {
    std::vector<double> frequencies;
    std::vector<double> proportions;
};

TEST(AnalysisComparisonDistribution, FrequenciesBecomeProportions) {
    const FrequencyCase cases[] = {
        {{1, 1, 2}, {.25, .25, .5}},
        {{1, 1, 1}, {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}},
        {{10, 20, 30, 40}, {.1, .2, .3, .4}},
        {{.5, .45}, {.5 / .95, .45 / .95}},  // no tolerance for frequencies
        {{-1, 3}, {-.5, 1.5}},               // frequencies are taken whatever their values
    };
    for (const FrequencyCase& c : cases) {
        const Prepared p = prepare(0, c.frequencies);
        EXPECT_EQ(p.verdict, DistributionVerdict::PROPORTIONS);
        EXPECT_EQ(p.values, c.proportions);
        // Set, not added: 1/3 three times does not add up to 1 exactly.
        EXPECT_EQ(p.distribution.probabilitySum, 1.0);
        EXPECT_EQ(p.distribution.differenceFromOne, 0.0);
    }
}

TEST(AnalysisComparisonDistribution, FrequenciesAddingUpToZeroAreNotDivided) {
    for (const std::vector<double>& values :
         {std::vector<double>{0, 0, 0}, std::vector<double>{2, -2}}) {
        const Prepared p = prepare(0, values);
        EXPECT_EQ(p.verdict, DistributionVerdict::ZERO_FREQUENCIES);
        EXPECT_EQ(p.values, values) << "nothing is divided";
    }
}

}  // namespace
