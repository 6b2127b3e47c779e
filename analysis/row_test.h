// The chi-square goodness-of-fit test of one row of the table against the
// comparison distribution: expected frequencies, standardised residuals,
// chi-square and flags.
#pragma once

#include <cstdint>

#include "analysis/comparison_distribution.h"
#include "analysis/frequency_table.h"

namespace peltovar {

// A residual of this size or more in absolute value is flagged; the legend of
// the report prints the same constant.
inline constexpr double RESIDUAL_LIMIT = 3.0;
// Width of the band above the .05 critical value in which the chi-square flag
// is "*" instead of "!".
inline constexpr double CRITICAL_MARGIN = 0.005;

inline constexpr char NO_FLAG = ' ';
inline constexpr char RESIDUAL_FLAG = '#';
inline constexpr char ABOVE_CRITICAL_FLAG = '!';
inline constexpr char NEAR_CRITICAL_FLAG = '*';

// The outcome of the row last tested; one record reused for every row. The
// arrays belong to the working storage of the run and hold columnCount
// elements each.
struct RowTestResult {
    std::int32_t row = 0;
    // Summed in 64 bits, so that no row total overflows.
    std::int64_t rowTotal = 0;
    double* observed = nullptr;
    double* expected = nullptr;
    double* residuals = nullptr;
    char* residualFlags = nullptr;
    double chiSquare = 0.0;
    char chiSquareFlag = NO_FLAG;
    // The number of cells of the row last tested (the table's columns).
    std::int32_t columnCount = 0;
    // Found while the row is tested: a frequency below zero; the first
    // column (from 1) whose expected frequency is not positive, or 0.
    bool negativeFrequency = false;
    std::int32_t firstUndefinedColumn = 0;
};

// The flag of one residual: "#" when its absolute value is RESIDUAL_LIMIT or
// more (infinities included), else a blank (NaN included).
char flagResidual(double residual);

// The flag of a chi-square against c: a blank below c, "*" from c to
// c + CRITICAL_MARGIN (both included), "!" above; a blank for NaN.
char flagChiSquare(double chiSquare, double criticalValue05);

// Fills `result` for row `row` (1 to table.rowCount) of `table` against
// `distribution` (which holds table.columnCount probabilities) and c, the .05
// critical value for columnCount - 1 degrees of freedom. Every field is
// recomputed; nothing carries over from the row before.
//
// All arithmetic is IEEE double in column order. A row whose expected
// frequencies are not all positive is computed the same way: a residual of
// infinite size is flagged, a chi-square of infinite size gets "!", and a
// residual or chi-square that is NaN gets a blank flag.
void testRow(const FrequencyTable& table, const ComparisonDistribution& distribution,
             double criticalValue05, std::int32_t row, RowTestResult& result);

// Whether the row last tested has a frequency below zero.
inline bool hasNegativeFrequency(const RowTestResult& result) { return result.negativeFrequency; }

// The first column (from 1) of the row last tested whose expected frequency
// is not positive (zero, negative or not a number), or 0 when every one is
// positive: only then are the row's residuals and chi-square defined.
inline std::int32_t firstUndefinedColumn(const RowTestResult& result) {
    return result.firstUndefinedColumn;
}

}  // namespace peltovar
