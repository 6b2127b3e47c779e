// The results file: one fixed-column record per row.
#include "report/results_file.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/critical_values.h"
#include "analysis/row_test.h"
#include "tests/report/report_harness.h"

using namespace peltovar;
using namespace peltovar::testing;

namespace {

// A result record with storage of its own: the residuals after the observed
// frequencies in one array, as the working storage keeps them.
struct ResultBench {
    // The pointers into values are taken after the insert, since growing the vector can move its
    // storage. With two observed values, residuals points at values[2]. A copied bench would still
    // point into the storage of the first one, so use it in place.
    ResultBench(std::int32_t row, double chiSquare, const std::vector<double>& observed,
                const std::vector<double>& residuals)
        : values(observed) {
        values.insert(values.end(), residuals.begin(), residuals.end());
        result.row = row;
        result.chiSquare = chiSquare;
        result.observed = values.data();
        result.residuals = values.data() + observed.size();
        result.columnCount = static_cast<std::int32_t>(observed.size());
    }
    std::vector<double> values;
    RowTestResult result;
};

// The record can be checked by hand. The 16 cases give expected frequencies of 4 and 12, so the
// residuals are (10 - 4) / 2 = 3 and (6 - 12) / 3.464 = -1.732, and their squares add up to a
// chi-square of 9 + 3 = 12.
TEST(ReportResultsFile, RecordOfATestedRow) {
    // Distribution .25 .75, frequencies 10 and 6.
    double probabilities[] = {.25, .75};
    std::int32_t cells[] = {10, 6};
    // The four places hold two observed values and then two residuals, which is why residuals
    // starts at offset 2 below. The arrays belong to the test and must live until the record is
    // written.
    double observedAndResiduals[4], expected[2];
    char flags[2];
    const FrequencyTable table{1, 2, cells};
    const ComparisonDistribution distribution{probabilities, 2, 1.0, 0.0};
    RowTestResult result;
    result.observed = observedAndResiduals;
    result.expected = expected;
    result.residuals = observedAndResiduals + 2;
    result.residualFlags = flags;
    testRow(table, distribution, criticalValue(ALPHA_05, 1), 1, result);

    JobUnits units;
    writeResultsRecord(units.io(), result);
    units.finish();
    const std::string record = "   1   12.00    10.000     6.000     3.000    -1.732";
    // Four columns for the row, eight for the chi-square and ten for each of the four values make
    // 52.
    EXPECT_EQ(record.size(), 52u);
    EXPECT_BYTES(fileBytes({record}), units.results());
    EXPECT_BYTES(consoleBytes({}), units.console());
    EXPECT_BYTES(std::string(), units.listing());
}

struct RecordCase {
    const char* what;
    std::int32_t row;
    double chiSquare;
    std::vector<double> observed;
    std::vector<double> residuals;
    std::string record;
};

TEST(ReportResultsFile, FieldsOfARecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The second case sits on both sides of the limit: 999999.000 and -99999.000 fill ten columns
    // exactly, while 1234567.000 and -100000.000 need eleven and turn into asterisks. In the first
    // case -.0004 rounds to zero and must print without a minus sign.
    const RecordCase cases[] = {
        {"values below 1", 2, .5, {3, 4}, {.25, -.0004},
         "   2" "     .50" "     3.000" "     4.000" "      .250" "      .000"},
        {"overwide values keep their columns", 1000, 123456.0, {1234567, 999999, -99999},
         {-100000.0, 5.5, 0},
         " ***" + repeated("*", 8) + repeated("*", 10) + "999999.000" + "-99999.000" +
             repeated("*", 10) + "     5.500" + "      .000"},
        {"no statistic", 3, nan, {0, 0}, {nan, nan},
         "   3" "     NaN" "      .000" "      .000" "       NaN" "       NaN"},
        {"infinite", 4, inf, {2, 4}, {inf, -inf},
         "   4" "Infinity" "     2.000" "     4.000" "  Infinity" " -Infinity"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResultBench bench(c.row, c.chiSquare, c.observed, c.residuals);
        JobUnits units;
        writeResultsRecord(units.io(), bench.result);
        units.finish();
        // Each table column adds two fields of ten, observed and residual, to the 12 leading
        // characters.
        EXPECT_EQ(c.record.size(), 12 + 20 * c.observed.size());
        EXPECT_BYTES(fileBytes({c.record}), units.results());
    }
}

TEST(ReportResultsFile, TwentyColumnsOnOneRecord) {
    std::vector<double> observed, residuals;
    std::string record = "  17    1.00";
    for (int j = 1; j <= 20; ++j) observed.push_back(j);
    // Eighths have an exact binary value and at most three decimals, so no rounding can blur the
    // expected text.
    for (int j = 1; j <= 20; ++j) residuals.push_back(-j / 8.0);
    for (int j = 1; j <= 20; ++j) record += rightJustified(std::to_string(j) + ".000", 10);
    for (int j = 1; j <= 20; ++j) {
        // The digits are made from whole thousandths: j = 1 gives 125 and so "-.125", with no zero
        // before the point, and j = 20 gives 2500 and so "-2.500".
        std::string text = std::to_string(j * 125);  // j/8 to three decimals
        while (text.size() < 3) text = "0" + text;
        const std::string whole = text.substr(0, text.size() - 3);
        record += rightJustified("-" + (whole == "0" ? "" : whole) + "." + text.substr(text.size() - 3), 10);
    }
    ResultBench bench(17, 1.0, observed, residuals);
    JobUnits units;
    // Writing the same result three times shows that each call starts a fresh record and that
    // nothing carries over from the last one.
    writeResultsRecord(units.io(), bench.result);
    writeResultsRecord(units.io(), bench.result);
    writeResultsRecord(units.io(), bench.result);
    units.finish();
    EXPECT_EQ(record.size(), 412u);
    // Three rows: three records, nothing before, between or after them.
    EXPECT_BYTES(fileBytes({record, record, record}), units.results());
}

}  // namespace
