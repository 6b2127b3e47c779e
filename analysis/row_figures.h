// Figures of the row last tested that the CSV file gives besides the test
// itself: its smallest expected frequency, how many of them are small, and
// its effect size.
#pragma once

#include <cstdint>

#include "analysis/row_test.h"

namespace peltovar {

// An expected frequency below this makes the chi-square p-value doubtful.
inline constexpr double SMALL_EXPECTED = 5.0;

// The smallest expected frequency of the row (NaN only if one is NaN).
double smallestExpected(const RowTestResult& result);

// How many of the row's expected frequencies are below SMALL_EXPECTED.
std::int32_t expectedBelowFive(const RowTestResult& result);

// Cohen's w, the square root of the chi-square over the row total, so that
// rows of different totals can be compared. In IEEE arithmetic throughout:
// a row that could not be tested gets what its chi-square gives (NaN, Inf).
double effectSize(const RowTestResult& result);

}  // namespace peltovar
