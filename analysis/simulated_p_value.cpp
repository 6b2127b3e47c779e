// The Monte Carlo p-value of a row.
#include "analysis/simulated_p_value.h"

#include <cmath>


namespace peltovar {

// Turns one multinomial draw into a chain of binomial draws, column by column. Shares and square
// roots are worked out once per row, so the loop over tables only draws and sums. The count it
// returns goes into the p-value with the same number of tables.
SimulatedRow prepareSimulatedRow(const double* probabilities, const double* expected,
                                 std::int32_t columnCount, std::int64_t total, double chiSquare) {
    SimulatedRow row;
    row.columnCount = columnCount;
    row.total = total;
    row.threshold = SIMULATION_TOLERANCE * chiSquare;
    double rest = 0.0;
    // Backwards, so that rest is already the sum from column j on: 0.2, 0.3, 0.5 give shares 1,
    // 0.375, 0.2.
    for (std::int32_t j = columnCount - 1; j >= 0; --j) {
        rest += probabilities[j];
        const double share = probabilities[j] / rest;
        row.conditional[j] = binomialShare(share);
        row.expected[j] = expected[j];
        row.rootExpected[j] = std::sqrt(expected[j]);
    }
    // The last column takes what the others leave.
    row.conditional[columnCount - 1] = binomialShare(1.0);
    return row;
}

std::int64_t countSimulatedAtLeast(const SimulatedRow& row, std::int64_t tables,
                                   std::mt19937_64& engine) {
    std::int64_t atLeast = 0;
    for (std::int64_t t = 0; t < tables; ++t) {
        std::int64_t left = row.total;
        double chiSquare = 0.0;
        for (std::int32_t j = 0; j < row.columnCount; ++j) {
            const std::int64_t drawn = drawBinomial(engine, left, row.conditional[j]);
            left -= drawn;
            // A column that draws 0 still adds its expected frequency to the sum.
            const double residual =
                (static_cast<double>(drawn) - row.expected[j]) / row.rootExpected[j];
            chiSquare = chiSquare + residual * residual;
        }
        if (chiSquare >= row.threshold) ++atLeast;
    }
    return atLeast;
}

double simulatedPValue(std::int64_t atLeast, std::int64_t tables) {
    // The added ones keep the result above zero: 0 of 999 gives 0.001.
    return (1.0 + static_cast<double>(atLeast)) / (static_cast<double>(tables) + 1.0);
}

}  // namespace peltovar
