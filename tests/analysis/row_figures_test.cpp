// The figures of a row besides its test: the smallest expected frequency,
// those below 5 and the effect size w.
#include "analysis/row_figures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

using namespace peltovar;

namespace {

// Feeds hand-filled result records to the three row figures and compares what each returns with a
// worked value. The loop sets just the expected frequencies, the column count, chi-square and the
// row total, so no row test runs first. The cases cover the limit of 5, which does not count as
// below, and rows whose chi-square is infinite or not a number.
struct FiguresCase {
    const char* what;
    std::vector<double> expected;
    double chiSquare;
    std::int64_t total;
    double smallest;
    std::int32_t belowFive;
    double w;
};

TEST(RowFigures, SmallestExpectedCellsBelowFiveAndEffectSize) {
    const double nan = std::nan("");
    const FiguresCase cases[] = {
        {"none below 5: 5 itself is not", {5.0, 10.0, 85.0}, 25.0, 100, 5.0, 0, 0.5},
        {"the smallest anywhere", {50.0, 4.999, 45.001}, 1.0, 100, 4.999, 1, 0.1},
        {"every one below 5", {1.5, 1.5, 3.0}, 1.0 / 3.0, 6, 1.5, 3, std::sqrt(1.0 / 18.0)},
        {"a row adding up to zero", {0.0, 0.0}, nan, 0, 0.0, 2, nan},
        {"a column of probability zero", {0.0, 10.0}, HUGE_VAL, 10, 0.0, 1, HUGE_VAL},
        {"a negative expected frequency", {6.0, -1.0, 5.0}, nan, 10, -1.0, 1, nan},
    };
    for (const FiguresCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> expected = c.expected;
        RowTestResult result;
        result.expected = expected.data();
        result.columnCount = static_cast<std::int32_t>(expected.size());
        result.chiSquare = c.chiSquare;
        result.rowTotal = c.total;
        EXPECT_EQ(c.smallest, smallestExpected(result));
        EXPECT_EQ(c.belowFive, expectedBelowFive(result));
        // NaN is unequal even to itself and needs its own branch, while equal infinities pass
        // EXPECT_DOUBLE_EQ. In the first case w is sqrt(25 / 100) = 0.5.
        if (std::isnan(c.w)) {
            EXPECT_TRUE(std::isnan(effectSize(result)));
        } else {
            EXPECT_DOUBLE_EQ(c.w, effectSize(result));
        }
    }
}

}  // namespace
