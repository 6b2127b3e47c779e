// The Monte Carlo p-value against the exact one of the multinomial
// distribution, found by enumerating every table of small rows, and the draws
// given at once or in parts; from fixed seeds.
#include "analysis/simulated_p_value.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/binomial_sampler.h"

using namespace peltovar;

namespace {

// A row as the run gives it to the draws: probabilities, expected
// frequencies p_j × total, and its chi-square as the row test computes it.
struct SmallRow {
    std::vector<double> probabilities;
    std::vector<std::int64_t> observed;
    std::int64_t total = 0;
    std::vector<double> expected;
    double chiSquare = 0.0;
};

double chiSquareOf(const std::vector<double>& expected, const std::vector<std::int64_t>& x) {
    double chiSquare = 0.0;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double residual = (static_cast<double>(x[j]) - expected[j]) / std::sqrt(expected[j]);
        chiSquare = chiSquare + residual * residual;
    }
    return chiSquare;
}

SmallRow makeRow(std::vector<double> probabilities, std::vector<std::int64_t> observed) {
    SmallRow row;
    row.probabilities = std::move(probabilities);
    row.observed = std::move(observed);
    for (std::int64_t x : row.observed) row.total += x;
    for (double p : row.probabilities) row.expected.push_back(p * static_cast<double>(row.total));
    row.chiSquare = chiSquareOf(row.expected, row.observed);
    return row;
}

// Every table of the row's total over its columns, by the last column's share.
void enumerate(const SmallRow& row, std::vector<std::int64_t>& x, std::size_t column,
               std::int64_t left, double threshold, double& pValue) {
    if (column + 1 == x.size()) {
        x[column] = left;
        if (chiSquareOf(row.expected, x) < threshold) return;
        double logP = std::lgamma(static_cast<double>(row.total) + 1.0);
        for (std::size_t j = 0; j < x.size(); ++j) {
            const double xj = static_cast<double>(x[j]);
            logP += xj * std::log(row.probabilities[j]) - std::lgamma(xj + 1.0);
        }
        pValue += std::exp(logP);
        return;
    }
    for (std::int64_t v = 0; v <= left; ++v) {
        x[column] = v;
        enumerate(row, x, column + 1, left - v, threshold, pValue);
    }
}

// The exact p-value: the probability of the tables whose chi-square reaches
// the row's, as the draws count them.
double exactPValue(const SmallRow& row) {
    std::vector<std::int64_t> x(row.observed.size(), 0);
    double pValue = 0.0;
    enumerate(row, x, 0, row.total, SIMULATION_TOLERANCE * row.chiSquare, pValue);
    return pValue;
}

std::int64_t countFor(const SmallRow& row, std::int64_t tables, std::mt19937_64& engine) {
    const SimulatedRow simulated = prepareSimulatedRow(
        row.probabilities.data(), row.expected.data(),
        static_cast<std::int32_t>(row.probabilities.size()), row.total, row.chiSquare);
    return countSimulatedAtLeast(simulated, tables, engine);
}

// Rows of totals up to 30 over 2 to 4 columns, drawn from a seed of their own
// (half of them from a distribution other than the one tested, so that small
// p-values come too); those with an exact p-value of 1e-3 or more are kept.
std::vector<SmallRow> smallRows() {
    const std::vector<std::vector<double>> distributions = {
        {0.5, 0.5}, {0.3, 0.7}, {0.2, 0.3, 0.5}, {0.6, 0.3, 0.1}, {0.1, 0.2, 0.3, 0.4},
        {0.25, 0.25, 0.25, 0.25}};
    const std::int64_t totals[] = {3, 8, 15, 22, 30};
    std::mt19937_64 engine(424242);
    std::vector<SmallRow> rows;
    for (const std::vector<double>& tested : distributions) {
        for (const std::int64_t total : totals) {
            for (int variant = 0; variant < 2; ++variant) {
                std::vector<double> drawnFrom = tested;
                if (variant == 1) std::reverse(drawnFrom.begin(), drawnFrom.end());
                std::vector<std::int64_t> observed;
                std::int64_t left = total;
                double rest = 1.0;
                for (std::size_t j = 0; j < drawnFrom.size(); ++j) {
                    const double share = j + 1 == drawnFrom.size() ? 1.0 : drawnFrom[j] / rest;
                    const std::int64_t x = drawBinomial(engine, left, binomialShare(share));
                    observed.push_back(x);
                    left -= x;
                    rest -= drawnFrom[j];
                }
                SmallRow row = makeRow(tested, observed);
                if (exactPValue(row) >= 1e-3) rows.push_back(row);
            }
        }
    }
    return rows;
}

TEST(SimulatedPValue, AgreesWithTheExactMultinomialPValueOfSmallRows) {
    constexpr std::int64_t B = 100000;
    const std::vector<SmallRow> rows = smallRows();
    ASSERT_GE(rows.size(), 50u);
    std::mt19937_64 engine(1);
    for (const SmallRow& row : rows) {
        // Summed probabilities can pass 1 by their rounding.
        const double exact = std::min(1.0, exactPValue(row));
        SCOPED_TRACE(testing::Message() << "total " << row.total << ", " << row.observed.size()
                                        << " columns, chi-square " << row.chiSquare
                                        << ", exact p " << exact);
        const double simulated = simulatedPValue(countFor(row, B, engine), B);
        EXPECT_NEAR(exact, simulated,
                    4 * std::sqrt(exact * (1 - exact) / B) + 1.0 / (B + 1));
    }
}

TEST(SimulatedPValue, DrawsAtOnceOrInPartsCountTheSame) {
    const SmallRow row = makeRow({0.1, 0.2, 0.3, 0.4}, {4000, 8100, 11800, 16100});
    std::mt19937_64 once(9), inParts(9);
    const std::int64_t atOnce = countFor(row, 10000, once);
    std::int64_t parts = 0;
    for (const std::int64_t part : {1, 999, 5000, 4000}) parts += countFor(row, part, inParts);
    EXPECT_EQ(atOnce, parts);
    EXPECT_EQ(once(), inParts());
}

TEST(SimulatedPValue, RowsAtTheEdges) {
    std::mt19937_64 engine(2);
    // A row exactly at its expected frequencies: every table counts.
    const SmallRow even = makeRow({0.25, 0.75}, {25, 75});
    EXPECT_EQ(0.0, even.chiSquare);
    EXPECT_EQ(1.0, simulatedPValue(countFor(even, 1000, engine), 1000));
    // One table of one: the least p-value is 1 / (B + 1).
    const SmallRow far = makeRow({0.5, 0.5}, {1000000, 0});
    EXPECT_EQ(1.0 / 1001.0, simulatedPValue(countFor(far, 1000, engine), 1000));
    EXPECT_EQ(0.5, simulatedPValue(0, 1));
}

}  // namespace
