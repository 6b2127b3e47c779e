// The row test: expected frequencies, standardised residuals, chi-square and
// flags, in double arithmetic in column order.
#include "analysis/row_test.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/critical_values.h"

using namespace peltovar;

namespace {

// A table, a distribution and the result record, with storage of their own.
class RowTestBench {
public:
    // The table and the record point into this object's own vectors, so a copied bench would still
    // refer to the original's storage. Each row needs at least as many entries as there are
    // probabilities, because rows[i - 1][j - 1] is read unchecked.
    RowTestBench(std::vector<double> probabilities, std::vector<std::vector<std::int32_t>> rows)
        : probabilities_(std::move(probabilities)) {
        const auto n = static_cast<std::int32_t>(probabilities_.size());
        const auto rowCount = static_cast<std::int32_t>(rows.size());
        // cells_ gets its full size before table.cells takes its address, since a later resize
        // could move the storage and leave the pointer dangling.
        cells_.resize(rows.size() * probabilities_.size());
        table.rowCount = rowCount;
        table.columnCount = n;
        table.cells = cells_.data();
        for (std::int32_t i = 1; i <= rowCount; ++i) {
            for (std::int32_t j = 1; j <= n; ++j) table.at(i, j) = rows[i - 1][j - 1];
        }
        distribution.probabilities = probabilities_.data();
        distribution.count = n;
        // Zero and a blank flag are what an exact fit yields, so storage that began with those
        // would let an entry testRow never wrote pass as correct.
        observed_.assign(probabilities_.size(), -1.0);
        expected_.assign(probabilities_.size(), -1.0);
        residuals_.assign(probabilities_.size(), -1.0);
        flags_.assign(probabilities_.size(), '?');
        result.observed = observed_.data();
        result.expected = expected_.data();
        result.residuals = residuals_.data();
        result.residualFlags = flags_.data();
    }

    // Rows count from 1, and n columns are tested with n - 1 degrees of freedom. The reference
    // returned is to the bench's one record, so a second call overwrites what the first reference
    // shows.
    const RowTestResult& test(std::int32_t row) {
        testRow(table, distribution, criticalValue(ALPHA_05, table.columnCount - 1), row, result);
        return result;
    }
    // One character for each column, untrimmed: two columns without flags give two blanks, not an
    // empty string.
    std::string residualFlags() const { return std::string(flags_.begin(), flags_.end()); }

    FrequencyTable table;
    ComparisonDistribution distribution;
    RowTestResult result;

private:
    std::vector<double> probabilities_;
    std::vector<std::int32_t> cells_;
    std::vector<double> observed_, expected_, residuals_;
    std::vector<char> flags_;
};

struct FlagCase {
    const char* what;
    std::vector<double> probabilities;
    std::vector<std::int32_t> row;
    double chiSquare;         // up to rounding
    const char* residualFlags;
    char chiSquareFlag;
};

// In the second case the total is 16 and 4 and 12 are expected, so the residuals are 6 / 2 = 3 and
// -6 / sqrt(12), and chi-square is 9 + 3 = 12. In the third, 75 is expected twice and chi-square
// is 144 / 75 + 144 / 75 = 3.84, a little above the stored value but inside the margin, hence '*'
// and not '!'.
TEST(AnalysisRowTest, FlagsOfResidualsAndChiSquare) {
    const FlagCase cases[] = {
        {"equal to expectation", {.5, .5}, {50, 50}, 0.0, "  ", ' '},
        {"residual exactly 3", {.25, .75}, {10, 6}, 12.0, "# ", '!'},
        {"chi-square 3.84 lies above the stored 3.84", {.5, .5}, {63, 87}, 3.84, "  ", '*'},
        {"more than .005 above", {.5, .5}, {40, 60}, 4.0, "  ", '!'},
        {"below the critical value", {.5, .5}, {45, 55}, 1.0, "  ", ' '},
        {"above the .01 value too", {.5, .5}, {30, 70}, 16.0, "  ", '!'},
        {"negative residual of -3 or less", {.5, .5}, {10, 40}, 18.0, "##", '!'},
    };
    for (const FlagCase& c : cases) {
        RowTestBench bench(c.probabilities, {c.row});
        const RowTestResult& r = bench.test(1);
        // Chi-square sums squares of rounded residuals, so it may miss the decimal value in its
        // last digits; the flags must match exactly.
        EXPECT_NEAR(r.chiSquare, c.chiSquare, 1e-12) << c.what;
        EXPECT_EQ(bench.residualFlags(), c.residualFlags) << c.what;
        EXPECT_EQ(r.chiSquareFlag, c.chiSquareFlag) << c.what;
    }
}

// The inputs are chosen so that .25, .75, both expected frequencies and sqrt(4) are exact in
// binary, which is why these values can be compared without a tolerance.
TEST(AnalysisRowTest, ValuesOfARowAsStored) {
    RowTestBench bench({.25, .75}, {{10, 6}});
    const RowTestResult& r = bench.test(1);
    EXPECT_EQ(r.row, 1);
    EXPECT_EQ(r.rowTotal, 16);
    EXPECT_EQ(r.columnCount, 2);
    EXPECT_EQ(r.observed[0], 10.0);
    EXPECT_EQ(r.observed[1], 6.0);
    EXPECT_EQ(r.expected[0], 4.0);
    EXPECT_EQ(r.expected[1], 12.0);
    EXPECT_EQ(r.residuals[0], 3.0);  // exactly, so the flag is decided at the limit
    EXPECT_EQ(r.residuals[1], -6.0 / std::sqrt(12.0));
    // The sum of the squares of the stored residuals, in column order.
    EXPECT_EQ(r.chiSquare, 0.0 + 9.0 + r.residuals[1] * r.residuals[1]);
}

// The probabilities add up to .98 and are not rescaled: 30, 30 and 38 are expected of a total of
// 100. Only the last column departs, by 2, which gives the residual 2 / sqrt(38) and chi-square 4
// / 38.
TEST(AnalysisRowTest, ProbabilitiesThatDoNotAddUpToOneAreUsedAsGiven) {
    RowTestBench bench({.3, .3, .38}, {{30, 30, 40}});
    const RowTestResult& r = bench.test(1);
    EXPECT_EQ(r.expected[0], .3 * 100.0);
    EXPECT_EQ(r.expected[2], .38 * 100.0);
    EXPECT_NEAR(r.residuals[0], 0.0, 1e-14);
    EXPECT_NEAR(r.residuals[2], 0.3244428422615251, 1e-12);
    EXPECT_NEAR(r.chiSquare, 0.10526315789473684, 1e-12);
    EXPECT_EQ(r.chiSquareFlag, ' ');
}

// Row 1 leaves a '#', a '!' and a chi-square of 12 in the shared record. Row 2 fits its
// expectation of 4 and 12 exactly, so a flag that is only ever set, or a sum not restarted from
// zero, would show.
TEST(AnalysisRowTest, NothingCarriesOverFromTheRowBefore) {
    RowTestBench bench({.25, .75}, {{10, 6}, {4, 12}});
    bench.test(1);
    const RowTestResult& r = bench.test(2);
    EXPECT_EQ(r.row, 2);
    EXPECT_EQ(r.rowTotal, 16);
    EXPECT_EQ(r.observed[0], 4.0);
    EXPECT_EQ(r.chiSquare, 0.0);
    EXPECT_EQ(bench.residualFlags(), "  ");
    EXPECT_EQ(r.chiSquareFlag, ' ');
}

TEST(AnalysisRowTest, CellsAreTakenColumnByColumn) {
    // Rows (1, 2, 3) and (4, 5, 6) are stored as 1 4 2 5 3 6.
    RowTestBench bench({.2, .3, .5}, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(bench.table.cells[1], 4);
    const RowTestResult& r = bench.test(2);
    EXPECT_EQ(r.observed[0], 4.0);
    EXPECT_EQ(r.observed[1], 5.0);
    EXPECT_EQ(r.observed[2], 6.0);
    EXPECT_EQ(r.rowTotal, 15);
}

// Both cells hold the largest 32-bit value, so their sum fits only a 64-bit total. Half of it is
// still exact in a double, and the residual is therefore exactly 0.
TEST(AnalysisRowTest, RowTotalBeyondThirtyTwoBits) {
    RowTestBench bench({.5, .5}, {{2147483647, 2147483647}});
    const RowTestResult& r = bench.test(1);
    EXPECT_EQ(r.rowTotal, 4294967294LL);
    EXPECT_EQ(r.expected[0], 2147483647.0);
    EXPECT_EQ(r.residuals[0], 0.0);
    EXPECT_EQ(r.chiSquareFlag, ' ');
}

struct NonFiniteCase {
    const char* what;
    std::vector<double> probabilities;
    std::vector<std::int32_t> row;
    std::vector<const char*> residuals;  // "nan", "+inf", "-inf" or "finite"
    const char* chiSquare;
    const char* residualFlags;
    char chiSquareFlag;
};

std::string classify(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "+inf" : "-inf";
    return "finite";
}

// The results follow from floating-point division and square root. With nothing expected, 2 / 0
// gives +inf and -2 / 0 gives -inf, both flagged, and either one squares to a chi-square of +inf;
// 0 / 0 gives NaN, as does the root of a negative expected frequency. One NaN residual makes the
// whole sum NaN, and a NaN gets a blank flag, not a '#' or '!'.
TEST(AnalysisRowTest, ExpectedFrequenciesThatAreNotPositive) {
    const NonFiniteCase cases[] = {
        {"row of zeros", {.5, .5}, {0, 0}, {"nan", "nan"}, "nan", "  ", ' '},
        {"zero probability with observations", {0.0, .5, .5}, {2, 4, 4},
         {"+inf", "finite", "finite"}, "+inf", "#  ", '!'},
        {"zero probability with a negative frequency", {0.0, .5, .5}, {-2, 6, 6},
         {"-inf", "finite", "finite"}, "+inf", "#  ", '!'},
        {"zero probability, no observations", {0.0, .5, .5}, {0, 4, 4},
         {"nan", "finite", "finite"}, "nan", "   ", ' '},
        {"negative row total", {.5, .5}, {-5, -5}, {"nan", "nan"}, "nan", "  ", ' '},
        {"negative probability", {-.5, 1.5}, {5, 5}, {"nan", "finite"}, "nan", "  ", ' '},
    };
    for (const NonFiniteCase& c : cases) {
        RowTestBench bench(c.probabilities, {c.row});
        const RowTestResult& r = bench.test(1);
        for (std::size_t j = 0; j < c.residuals.size(); ++j) {
            EXPECT_EQ(classify(r.residuals[j]), c.residuals[j]) << c.what << ", column " << j + 1;
        }
        EXPECT_EQ(classify(r.chiSquare), c.chiSquare) << c.what;
        EXPECT_EQ(bench.residualFlags(), c.residualFlags) << c.what;
        EXPECT_EQ(r.chiSquareFlag, c.chiSquareFlag) << c.what;
    }
}

struct DefectCase {
    const char* what;
    std::vector<double> probabilities;
    std::vector<std::int32_t> row;
    bool negativeFrequency;
    std::int32_t undefinedColumn;  // firstUndefinedColumn
    std::int32_t zeroProbability;  // firstZeroProbability
};

// Columns count from 1, and 0 means none. An expected frequency is undefined unless it is greater
// than zero, which takes in NaN and also the -0 that 0.0 × -6 yields. A row of zeros has an
// undefined column but no zero probability, because the last figure looks at the distribution
// alone. The smallest positive double, times a total of 2, is still positive and so accepted.
TEST(AnalysisRowTest, NegativeFrequenciesAndExpectedFrequenciesThatAreNotPositive) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DefectCase cases[] = {
        {"a row that can be tested", {.5, .5}, {3, 5}, false, 0, 0},
        {"a negative frequency in a positive total", {.5, .5}, {-1, 5}, true, 0, 0},
        {"a row of zeros", {.5, .5}, {0, 0}, false, 1, 0},
        {"a negative total", {.5, .5}, {2, -5}, true, 1, 0},
        {"zero probability in the second column", {.5, 0.0, .5}, {2, 4, 4}, false, 2, 2},
        {"zero probability and a negative total: -0 expected", {0.0, .5, .5}, {-2, -2, -2}, true,
         1, 1},
        {"negative zero probability", {.5, -0.0, .5}, {2, 4, 4}, false, 2, 2},
        {"negative probability", {1.5, -.5}, {5, 5}, false, 2, 0},
        {"the smallest positive expected frequency", {4.9e-324, 1.0}, {1, 1}, false, 0, 0},
        {"a probability that is not a number", {nan, 1.0}, {1, 1}, false, 1, 0},
    };
    for (const DefectCase& c : cases) {
        SCOPED_TRACE(c.what);
        RowTestBench bench(c.probabilities, {c.row});
        // testRow has to fill the record before hasNegativeFrequency and firstUndefinedColumn can
        // read it.
        const RowTestResult& r = bench.test(1);
        EXPECT_EQ(hasNegativeFrequency(r), c.negativeFrequency);
        EXPECT_EQ(firstUndefinedColumn(r), c.undefinedColumn);
        EXPECT_EQ(firstZeroProbability(bench.distribution), c.zeroProbability);
    }
}

TEST(AnalysisRowTest, ChiSquareFlagBandAboveTheCriticalValue) {
    // The band begins at the stored c itself; its upper edge is pinned below.
    const double c = criticalValue(ALPHA_05, 1);
    const double inf = std::numeric_limits<double>::infinity();
    struct BandCase {
        const char* what;
        double chiSquare;
        char flag;
    };
    // The lower edge is inclusive, so the nearest double under c is the largest value left blank.
    // NaN must come out blank, while infinity lies beyond the band and gets '!'.
    const BandCase cases[] = {
        {"just below c", std::nextafter(c, 0.0), ' '},
        {"c itself", c, '*'},
        {"the printed 3.84", 3.84, '*'},
        {"zero", 0.0, ' '},
        {"infinite", inf, '!'},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), ' '},
    };
    for (const BandCase& bc : cases) {
        EXPECT_EQ(flagChiSquare(bc.chiSquare, c), bc.flag) << bc.what;
    }
}

TEST(AnalysisRowTest, UpperEdgeOfTheNearCriticalBand) {
    // The last double chi-square that is still within CRITICAL_MARGIN of the
    // stored c, and so marked "*", and the next double above it, marked "!".
    // This close to c the difference chi-square - c is exact in double, so the
    // edge is the largest double at most c + CRITICAL_MARGIN. For 4 degrees of
    // freedom c + CRITICAL_MARGIN rounds up, past the edge, to a chi-square
    // already marked "!"; for 1 and 20 it rounds down onto the edge.
    struct EdgeCase {
        std::int32_t degreesOfFreedom;
        double lastNear;
        bool sumRoundsUp;  // whether c + CRITICAL_MARGIN in double lies past the edge
    };
    const EdgeCase cases[] = {
        {1, 0x1.ec28f50a3d70ap+1, false},   // 3.8449999141693114
        {4, 0x1.2fd709c28f5c2p+3, true},    // 9.4949997711181631
        {20, 0x1.f6a3d6e147ae1p+4, false},  // 31.414999847412108
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const EdgeCase& e : cases) {
        SCOPED_TRACE(::testing::Message() << e.degreesOfFreedom << " degrees of freedom");
        const double c = criticalValue(ALPHA_05, e.degreesOfFreedom);
        const double firstAbove = std::nextafter(e.lastNear, inf);
        EXPECT_EQ(flagChiSquare(e.lastNear, c), '*');
        EXPECT_EQ(flagChiSquare(firstAbove, c), '!');
        // This records why the flag cannot be decided by comparing chi-square with the sum: for 4
        // degrees of freedom the sum equals firstAbove, so such a comparison would mark that value
        // '*' where the difference gives '!'.
        EXPECT_EQ(c + CRITICAL_MARGIN, e.sumRoundsUp ? firstAbove : e.lastNear);
    }
}

// The limit of 3 is inclusive on both sides: nextafter towards 0 steps to the closest double
// inside it, which must stay blank. Infinite residuals are flagged, NaN is not.
TEST(AnalysisRowTest, ResidualFlagAtTheLimit) {
    const double inf = std::numeric_limits<double>::infinity();
    struct ResidualCase {
        double residual;
        char flag;
    };
    const ResidualCase cases[] = {
        {3.0, '#'},  {-3.0, '#'}, {std::nextafter(3.0, 0.0), ' '}, {std::nextafter(-3.0, 0.0), ' '},
        {0.0, ' '},  {inf, '#'},  {-inf, '#'}, {std::numeric_limits<double>::quiet_NaN(), ' '},
    };
    for (const ResidualCase& rc : cases) {
        EXPECT_EQ(flagResidual(rc.residual), rc.flag) << rc.residual;
    }
}

}  // namespace
