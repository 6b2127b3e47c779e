// The binomial sampler: the Stirling remainders it uses, its mean and
// variance over the whole range of trials and probabilities, and the shape
// of its distribution on each of its two ways, from fixed seeds.
#include "analysis/binomial_sampler.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/chi_square_tail.h"

using namespace peltovar;

namespace {

TEST(BinomialSampler, StirlingRemaindersAreThoseOfTheLogFactorial) {
    for (std::int64_t k = 0; k <= 40; ++k) {
        SCOPED_TRACE(k);
        const double kd = static_cast<double>(k);
        const double exact = std::lgamma(kd + 1.0) - (kd + 0.5) * std::log(kd + 1.0) + (kd + 1.0) -
                             0.5 * std::log(2.0 * M_PI);
        // The table to within the rounding of lgamma; the series to well
        // within its next term, 1 / (1680 (k + 1)^7).
        EXPECT_NEAR(exact, stirlingRemainder(k), k < 10 ? 1e-14 : 1e-10);
    }
}

TEST(BinomialSampler, UniformNumbersLieInsideTheOpenInterval) {
    std::mt19937_64 engine(3);
    double sum = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const double u = drawUniform(engine);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
    }
    EXPECT_NEAR(0.5, sum / 100000, 5 * std::sqrt(1.0 / 12 / 100000));
}

TEST(BinomialSampler, EdgesAreExact) {
    std::mt19937_64 engine(5);
    EXPECT_EQ(0, drawBinomial(engine, 0, binomialShare(0.5)));
    EXPECT_EQ(0, drawBinomial(engine, 1000, binomialShare(0.0)));
    EXPECT_EQ(1000, drawBinomial(engine, 1000, binomialShare(1.0)));
    EXPECT_EQ(1000000000, drawBinomial(engine, 1000000000, binomialShare(1.0)));
    EXPECT_EQ(0, drawBinomial(engine, 50, binomialShare(-0.5)));
    EXPECT_EQ(50, drawBinomial(engine, 50, binomialShare(1.5)));
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t x = drawBinomial(engine, 3, binomialShare(0.5));
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 3);
    }
}

// The sample mean and variance of DRAWS draws, each within five standard
// errors of n p and n p (1 - p).
TEST(BinomialSampler, MeanAndVarianceOverTheRangeOfTrialsAndProbabilities) {
    constexpr int DRAWS = 20000;
    const std::int64_t trials[] = {1, 2, 7, 30, 150, 1000, 100000, 10000000, 1000000000};
    const double probabilities[] = {1e-9, 1e-6, 1e-3, 0.02, 0.3, 0.5, 0.7, 0.999, 1 - 1e-9};
    std::mt19937_64 engine(20270104);
    for (const std::int64_t n : trials) {
        for (const double p : probabilities) {
            SCOPED_TRACE(testing::Message() << "n = " << n << ", p = " << p);
            double sum = 0.0, sumOfSquares = 0.0;
            const double mean = static_cast<double>(n) * p;
            const BinomialShare share = binomialShare(p);
            for (int i = 0; i < DRAWS; ++i) {
                const std::int64_t x = drawBinomial(engine, n, share);
                ASSERT_GE(x, 0);
                ASSERT_LE(x, n);
                // Deviations from the mean, so that the sums keep their digits.
                const double d = static_cast<double>(x) - mean;
                sum += d;
                sumOfSquares += d * d;
            }
            const double variance = mean * (1.0 - p);
            const double fourthMoment =
                variance * (1.0 + 3.0 * (static_cast<double>(n) - 2.0) * p * (1.0 - p));
            const double sampleMean = sum / DRAWS;
            const double sampleVariance = sumOfSquares / DRAWS - sampleMean * sampleMean;
            EXPECT_NEAR(0.0, sampleMean, 5 * std::sqrt(variance / DRAWS) + 1e-12 * mean);
            // The sample mean's own square, subtracted, counts too.
            EXPECT_NEAR(variance, sampleVariance,
                        5 * std::sqrt(std::fabs(fourthMoment - variance * variance) / DRAWS) +
                            25 * variance / DRAWS + 1e-9 * variance + 1e-12);
        }
    }
}

double squaredDeviation(double count, double expected) {
    return (count - expected) * (count - expected) / expected;
}

// The counts of DRAWS draws against the exact probabilities, by a chi-square
// test over the values of expected count 5 or more (the rest pooled at each
// end): a p-value below 1e-6 is a fault of the sampler, not chance.
TEST(BinomialSampler, DistributionOfEachWayIsTheBinomial) {
    constexpr int DRAWS = 1000000;
    const struct {
        const char* way;
        std::int64_t n;
        double p;
    } cases[] = {
        {"inversion, small mean", 20, 0.2},
        {"inversion, mean near the limit", 1000, 0.0099},
        {"inversion for the failures", 40, 0.9},
        {"rejection, mean at the limit", 20, 0.5},
        {"rejection", 100, 0.3},
        {"rejection, far tails through Stirling's series", 5000, 0.4},
        {"rejection for the failures", 1000, 0.98},
    };
    std::mt19937_64 engine(77);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        std::vector<double> counts(static_cast<std::size_t>(c.n) + 1, 0.0);
        const BinomialShare share = binomialShare(c.p);
        for (int i = 0; i < DRAWS; ++i)
            counts[static_cast<std::size_t>(drawBinomial(engine, c.n, share))] += 1;
        double chiSquare = 0.0, pooledCount = 0.0, pooledExpected = 0.0;
        int bins = 0;
        for (std::int64_t k = 0; k <= c.n; ++k) {
            const double kd = static_cast<double>(k), nd = static_cast<double>(c.n);
            const double logP = std::lgamma(nd + 1) - std::lgamma(kd + 1) -
                                std::lgamma(nd - kd + 1) + kd * std::log(c.p) +
                                (nd - kd) * std::log1p(-c.p);
            const double expected = DRAWS * std::exp(logP);
            pooledCount += counts[static_cast<std::size_t>(k)];
            pooledExpected += expected;
            if (pooledExpected >= 5.0) {
                chiSquare += squaredDeviation(pooledCount, pooledExpected);
                ++bins;
                pooledCount = pooledExpected = 0.0;
            }
        }
        if (pooledExpected > 0.0) {
            chiSquare += squaredDeviation(pooledCount, pooledExpected);
            ++bins;
        }
        ASSERT_GT(bins, 5);
        EXPECT_GT(chiSquareUpperTail(chiSquare, bins - 1), 1e-6) << "chi-square " << chiSquare;
    }
}

// The outputs of the engine that `draws` draws took: a copy of the engine
// from before them stepped until it is where they left it.
long uniformsTaken(std::mt19937_64 before, const std::mt19937_64& after) {
    long count = 0;
    while (before != after) {
        before();
        ++count;
    }
    return count;
}

// The cost of a draw does not grow with its number of trials: inversion takes
// one uniform number (now and then a second), rejection about 1.4 whatever
// the trials.
TEST(BinomialSampler, UniformNumbersADrawTakesDoNotGrowWithTheTrials) {
    constexpr int DRAWS = 4000;
    const struct {
        std::int64_t n;
        double p;
        double mostPerDraw;
    } cases[] = {
        {20, 0.3, 1.01}, {1000000000, 1e-9, 1.01},  {100, 0.3, 2.0},
        {10000, 0.3, 2.0}, {1000000, 0.3, 2.0}, {1000000000, 0.3, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n << ", p = " << c.p);
        std::mt19937_64 engine(31);
        const std::mt19937_64 before = engine;
        const BinomialShare share = binomialShare(c.p);
        for (int i = 0; i < DRAWS; ++i) drawBinomial(engine, c.n, share);
        const long taken = uniformsTaken(before, engine);
        EXPECT_GE(taken, DRAWS);
        EXPECT_LE(static_cast<double>(taken) / DRAWS, c.mostPerDraw);
    }
}

TEST(BinomialSampler, TheSameSeedGivesTheSameDraws) {
    std::mt19937_64 first(11), second(11);
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t n = 1 + i * 7919 % 100000;
        const double p = (i % 97 + 0.5) / 97.0;
        const BinomialShare share = binomialShare(p);
        ASSERT_EQ(drawBinomial(first, n, share), drawBinomial(second, n, share));
    }
}

}  // namespace
