// The chi-square goodness-of-fit test of one row.
#include "analysis/row_test.h"

#include <cmath>

namespace peltovar {

char flagResidual(double residual) {
    // A NaN residual compares false and keeps a blank flag.
    return std::fabs(residual) >= RESIDUAL_LIMIT ? RESIDUAL_FLAG : NO_FLAG;
}

char flagChiSquare(double chiSquare, double criticalValue05) {
    if (std::isnan(chiSquare) || chiSquare < criticalValue05) return NO_FLAG;
    if (chiSquare - criticalValue05 <= CRITICAL_MARGIN) return NEAR_CRITICAL_FLAG;
    return ABOVE_CRITICAL_FLAG;
}

void testRow(const FrequencyTable& table, const ComparisonDistribution& distribution,
             double criticalValue05, std::int32_t row, RowTestResult& result) {
    const std::int32_t n = table.columnCount;
    result.row = row;
    result.columnCount = n;

    result.rowTotal = 0;
    bool negative = false;
    for (std::int32_t j = 1; j <= n; ++j) {
        const std::int32_t frequency = table.at(row, j);
        result.rowTotal += frequency;
        negative = negative || frequency < 0;
        result.observed[j - 1] = static_cast<double>(frequency);
    }
    result.negativeFrequency = negative;

    const double total = static_cast<double>(result.rowTotal);
    result.chiSquare = 0.0;
    std::int32_t undefined = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        const double expected = distribution.probabilities[j] * total;
        result.expected[j] = expected;
        // Zero, negative or not a number.
        if (!(expected > 0.0) && undefined == 0) undefined = j + 1;
        // Subtle: an expected frequency of 0 gives an infinite residual (or
        // NaN for 0 observed), a negative one takes the root of a negative
        // number and gives NaN. All of this stays in IEEE arithmetic.
        const double residual = (result.observed[j] - expected) / std::sqrt(expected);
        result.residuals[j] = residual;
        result.chiSquare = result.chiSquare + residual * residual;
        result.residualFlags[j] = flagResidual(residual);
    }

    result.firstUndefinedColumn = undefined;
    result.chiSquareFlag = flagChiSquare(result.chiSquare, criticalValue05);
}

}  // namespace peltovar
