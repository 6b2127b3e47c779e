// Figures of the row last tested besides the test itself.
#include "analysis/row_figures.h"

#include <cmath>

namespace peltovar {

// Derives summary figures from what testRow left in the shared record, so they must be read before
// the next row is tested.
double smallestExpected(const RowTestResult& result) {
    double smallest = result.expected[0];
    for (std::int32_t j = 1; j < result.columnCount; ++j) {
        const double e = result.expected[j];
        // A NaN compares false with everything, so without its own test it would be passed over.
        if (e < smallest || std::isnan(e)) smallest = e;
        if (std::isnan(smallest)) break;
    }
    return smallest;
}

std::int32_t expectedBelowFive(const RowTestResult& result) {
    std::int32_t count = 0;
    // NaN is not counted, but zero and negative values are.
    for (std::int32_t j = 0; j < result.columnCount; ++j)
        if (result.expected[j] < SMALL_EXPECTED) ++count;
    return count;
}

double effectSize(const RowTestResult& result) {
    // A chi-square of 9 on a total of 100 gives 0.3.
    return std::sqrt(result.chiSquare / static_cast<double>(result.rowTotal));
}

}  // namespace peltovar
