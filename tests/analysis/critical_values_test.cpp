// The table of critical values: entries held as the widened floats of
// two-decimal numbers, each within .006 of the upper point the program's own
// chi-square tail gives.
#include "analysis/critical_values.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "analysis/chi_square_tail.h"

using namespace peltovar;

namespace {

// Expected values are compared with no tolerance, so each one must be the exact double that single
// precision rounding leaves, not the decimal number.
struct EntryCase {
    AlphaColumn alpha;
    std::int32_t degreesOfFreedom;
    double expected;  // the exact double held
};

TEST(AnalysisCriticalValues, EntriesAreWidenedFloats) {
    const EntryCase cases[] = {
        {ALPHA_05, 1, 3.8399999141693115},   // 2 columns: below 3.84
        {ALPHA_01, 1, 6.630000114440918},    // above 6.63
        {ALPHA_05, 15, 25.0},                // exact in single precision
        {ALPHA_01, 16, 32.0},
        {ALPHA_05, 19, static_cast<double>(30.14f)},  // 20 columns
        {ALPHA_01, 19, static_cast<double>(36.19f)},
        {ALPHA_05, 20, static_cast<double>(31.41f)},  // present, reached by no job
        {ALPHA_01, 20, static_cast<double>(37.57f)},
    };
    for (const EntryCase& c : cases) {
        // EXPECT_EQ compares the doubles exactly; an entry held directly as the double 3.84 would
        // fail here, because the widened float is about 8.6e-8 smaller.
        EXPECT_EQ(criticalValue(c.alpha, c.degreesOfFreedom), c.expected)
            << "alpha column " << c.alpha << ", df " << c.degreesOfFreedom;
    }
}

TEST(AnalysisCriticalValues, EveryEntryIsTheFloatOfATwoDecimalNumber) {
    for (std::int32_t df = 1; df <= CRITICAL_VALUE_ROWS; ++df) {
        for (AlphaColumn alpha : {ALPHA_05, ALPHA_01}) {
            const double entry = criticalValue(alpha, df);
            const double hundredths = std::round(entry * 100.0);
            EXPECT_EQ(entry, static_cast<double>(static_cast<float>(hundredths / 100.0)))
                << "alpha column " << alpha << ", df " << df;
        }
    }
}

// The chi-square whose upper tail is `alpha`, by bisection on the program's
// own tail (which falls as the chi-square grows).
double upperQuantile(double alpha, std::int32_t degreesOfFreedom) {
    double low = 0.0;
    double high = 200.0;
    for (int step = 0; step < 200 && high - low > 1e-12; ++step) {
        const double middle = 0.5 * (low + high);
        if (chiSquareUpperTail(middle, degreesOfFreedom) > alpha) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return 0.5 * (low + high);
}

// Each entry lies within .006 of the point it stands for: a mistyped digit is
// caught, while the table's own rounding (24.73 for 24.72497 at .01, df 11)
// and the float it is held as pass.
TEST(AnalysisCriticalValues, EveryEntryIsItsUpperPointToTwoDecimals) {
    struct Column {
        AlphaColumn alpha;
        double tail;
    };
    for (const Column column : {Column{ALPHA_05, 0.05}, Column{ALPHA_01, 0.01}}) {
        for (std::int32_t df = 1; df <= CRITICAL_VALUE_ROWS; ++df) {
            const double quantile = upperQuantile(column.tail, df);
            EXPECT_NEAR(criticalValue(column.alpha, df), quantile, 0.006)
                << "upper " << column.tail << " point, df " << df;
        }
    }
}

TEST(AnalysisCriticalValues, DegreesOfFreedomOutsideTheTableGiveNaN) {
    // The values 0 and 21 lie just outside the table's ends. The result needs isnan because NaN
    // compares unequal even to itself.
    for (std::int32_t df : {0, -1, 21, 2147483647}) {
        EXPECT_TRUE(std::isnan(criticalValue(ALPHA_05, df))) << "df " << df;
    }
}

}  // namespace
