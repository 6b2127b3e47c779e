// The table of critical values: entries held as the widened floats of the
// tabulated two-decimal numbers.
#include "analysis/critical_values.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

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

TEST(AnalysisCriticalValues, EveryRowIsTheFloatOfItsTwoDecimalNumbers) {
    // Row df - 1 holds the entries for df, and the AlphaColumn value itself is the column index,
    // so the .05 numbers must stay on the left. Whole hundredths keep the literals free of
    // rounding.
    const double hundredths[20][2] = {
        {384, 663},   {599, 921},   {781, 1134},  {949, 1328},  {1107, 1509},
        {1259, 1681}, {1407, 1848}, {1551, 2009}, {1692, 2167}, {1831, 2321},
        {1968, 2473}, {2103, 2622}, {2236, 2769}, {2368, 2914}, {2500, 3058},
        {2630, 3200}, {2759, 3341}, {2887, 3481}, {3014, 3619}, {3141, 3757},
    };
    for (std::int32_t df = 1; df <= 20; ++df) {
        for (AlphaColumn alpha : {ALPHA_05, ALPHA_01}) {
            // The division is done in double and then rounded once to float: 384 gives 3.84, then
            // 3.8399999141693115 when widened again.
            const float tabulated = static_cast<float>(hundredths[df - 1][alpha] / 100.0);
            EXPECT_EQ(criticalValue(alpha, df), static_cast<double>(tabulated))
                << "alpha column " << alpha << ", df " << df;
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
