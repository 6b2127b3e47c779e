// The results table: headings, the compact row line for 2 to 5 columns, the
// frequency and residual blocks for more, the trailer and the closing records.
#include "report/results_table.h"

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

// The compact layout separates its parts with the double bar, the block layout with the single
// one.
const std::string BARS = "\xB3\xB3";
const std::string BAR = "\xB3";
const std::string SINGLE = "\xC4";

// One row of a table with its test result, with storage of its own. The row
// is stored as row `row` of a table of that many rows.
class RowBench {
public:
    // Chi-square, flags and residuals are taken as given and need not agree with the frequencies,
    // so a test can print values that no real row would produce. Flags need one character per
    // column. Table and result point into the members, so a copied bench would refer to the
    // storage of the first.
    RowBench(std::int32_t row, std::vector<std::int32_t> frequencies, double chiSquare,
             char chiSquareFlag, std::vector<double> residuals, std::string flags)
        : residuals_(std::move(residuals)), flags_(std::move(flags)) {
        const auto n = static_cast<std::int32_t>(frequencies.size());
        // Rows before the wanted one are filled with zeros, so a writer that reads the wrong row
        // prints zeros and fails. The vector gets its full size before the table takes its
        // address, since a later resize could move it.
        cells_.assign(static_cast<std::size_t>(row) * frequencies.size(), 0);
        observed_.resize(frequencies.size());
        table.rowCount = row;
        table.columnCount = n;
        table.cells = cells_.data();
        for (std::int32_t j = 1; j <= n; ++j) {
            // Table rows and columns count from 1, the vectors from 0.
            table.at(row, j) = frequencies[j - 1];
            observed_[j - 1] = frequencies[j - 1];
        }
        result.row = row;
        result.observed = observed_.data();
        result.residuals = residuals_.data();
        result.residualFlags = flags_.data();
        result.chiSquare = chiSquare;
        result.chiSquareFlag = chiSquareFlag;
        result.columnCount = n;
    }

    FrequencyTable table;
    RowTestResult result;

private:
    std::vector<std::int32_t> cells_;
    std::vector<double> observed_;
    std::vector<double> residuals_;
    std::string flags_;
};

// Row 1 of a table tested against a distribution.
class TestedRow {
public:
    // Runs the real row test, so what gets printed is a consistent result. The sum is passed as
    // 1.0, so the probabilities given should add up to 1. Flags start as '?', which makes one that
    // testRow() left unset visible in the printed line.
    TestedRow(std::vector<double> probabilities, std::vector<std::int32_t> frequencies)
        : probabilities_(std::move(probabilities)), cells_(std::move(frequencies)),
          observed_(cells_.size()), expected_(cells_.size()), residuals_(cells_.size()),
          flags_(cells_.size(), '?') {
        const auto n = static_cast<std::int32_t>(cells_.size());
        table = {1, n, cells_.data()};
        ComparisonDistribution distribution{probabilities_.data(), n, 1.0, 0.0};
        result.observed = observed_.data();
        result.expected = expected_.data();
        result.residuals = residuals_.data();
        result.residualFlags = flags_.data();
        // Degrees of freedom are one less than the number of columns.
        testRow(table, distribution, criticalValue(ALPHA_05, n - 1), 1, result);
    }

    FrequencyTable table;
    RowTestResult result;

private:
    // Members are initialised in the order declared here. The cells have to come before the
    // vectors that take their size from them, or those would be sized from a vector not yet built.
    std::vector<double> probabilities_;
    std::vector<std::int32_t> cells_;
    std::vector<double> observed_, expected_, residuals_;
    std::vector<char> flags_;
};

// The row's lines to the console (SCREEN_UNIT) and the listing: the same records.
void expectRowLines(const FrequencyTable& table, const RowTestResult& result,
                    const std::vector<std::string>& records) {
    // New units for each call, so a test may check several rows without their lines adding up.
    JobUnits units;
    writeRowResult(units.io(), table, result);
    units.finish();
    // Both units get the same records, but the console drops each one's first character to
    // carriage control.
    EXPECT_BYTES(consoleBytes(records), units.console());
    EXPECT_BYTES(fileBytes(records), units.listing());
}

TEST(ReportResultsTable, CompactHeading) {
    // A blank, then parts of 4, 14, 27 and 32 columns joined by double junctions: 84 in all. The
    // top rule uses junctions that open downwards, the middle one crossings.
    const std::string top = " " + repeated(SINGLE, 4) + "\xC2\xC2" + repeated(SINGLE, 14) + "\xC2\xC2" +
                            repeated(SINGLE, 27) + "\xC2\xC2" + repeated(SINGLE, 32);
    const std::string middle = " " + repeated(SINGLE, 4) + "\xC5\xC5" + repeated(SINGLE, 14) +
                               "\xC5\xC5" + repeated(SINGLE, 27) + "\xC5\xC5" + repeated(SINGLE, 32);
    const std::vector<std::string> records = {
        "",
        "",
        blanks(27) + "RESULTS",
        top,
        " Row " + BARS + "  Chi-Square  " + BARS + "        Frequencies        " + BARS +
            " Standardised Residuals",
        "     " + BARS + blanks(14) + BARS + "    1    2    3    4    5  " + BARS +
            "   1      2      3      4      5",
        middle,
    };
    EXPECT_EQ(top.size(), 84u);
    EXPECT_EQ(records[4].size(), 75u);
    EXPECT_EQ(records[5].size(), 84u);
    // The smallest and largest tables in the compact layout. The heading numbers all five columns
    // for both, whatever the table has.
    for (std::int32_t n : {2, 5}) {
        JobUnits units;
        writeResultsHeading(units.io(), n);
        units.finish();
        EXPECT_BYTES(consoleBytes(records), units.console()) << n << " columns";
        EXPECT_BYTES(fileBytes(records), units.listing()) << n << " columns";
    }
}

TEST(ReportResultsTable, BlockHeading) {
    const std::vector<std::string> records = {
        "",
        "",
        "  RESULTS: Frequencies; Standardised residuals; Chi-Square (X2)",
        " " + repeated("\xCD", 84),
    };
    // Six columns is where the block layout begins; twenty is the largest table tested. The
    // heading is the same for both.
    for (std::int32_t n : {6, 20}) {
        JobUnits units;
        writeResultsHeading(units.io(), n);
        units.finish();
        EXPECT_BYTES(consoleBytes(records), units.console()) << n << " columns";
        EXPECT_BYTES(fileBytes(records), units.listing()) << n << " columns";
    }
}

TEST(ReportResultsTable, CompactRowOfTwoColumns) {
    // Distribution .25 .75, frequencies 10 and 6: residuals 3.0 (flagged) and
    // -1.7320508, chi-square 12 above the critical value.
    TestedRow row({.25, .75}, {10, 6});
    // The three unused frequency fields of five columns are left blank, so that the residuals
    // start in the same place for any number of columns. Unused residual fields are not filled,
    // which is why the line ends after the second flag.
    const std::string line = "   1 " + BARS + "X2 =    12.00!" + BARS + "   10    6" + blanks(15) +
                             "  " + BARS + "  3.00# -1.73 ";
    EXPECT_EQ(line.size(), 66u);
    expectRowLines(row.table, row.result, {line});
}

TEST(ReportResultsTable, CompactRowOfFiveColumns) {
    // The total is 150, so each expected frequency is 30. The first residual is -20/5.477 = -3.65,
    // beyond 3 in absolute value and so flagged; chi-square is (400 + 100 + 0 + 100 + 400)/30 =
    // 33.33.
    TestedRow row({.2, .2, .2, .2, .2}, {10, 20, 30, 40, 50});
    // No blanks between the fifth frequency and the two blanks before the bars.
    const std::string line = "   1 " + BARS + "X2 =    33.33!" + BARS + "   10   20   30   40   50" +
                             "  " + BARS + " -3.65# -1.83    .00   1.83   3.65#";
    // The longest compact line: 52 columns before the residuals and five times seven after.
    EXPECT_EQ(line.size(), 87u);
    expectRowLines(row.table, row.result, {line});
}

struct CompactCase {
    const char* what;
    std::int32_t row;
    std::vector<std::int32_t> frequencies;
    double chiSquare;
    char chiSquareFlag;
    std::vector<double> residuals;
    std::string flags;
    std::string line;
};

TEST(ReportResultsTable, CompactRowFields) {
    const double inf = std::numeric_limits<double>::infinity();
    // Fields keep their width whatever the value. The row number has three columns, a frequency
    // five, chi-square eight and a residual six, each of the last two followed by its flag. So
    // -1234 fits while -12345 turns into asterisks, and 9999 runs up against 54321. 2.125 rounds
    // away from zero to 2.13, and -.004 becomes .00 without a sign. Infinity is spelt out in eight
    // columns but shortened to Inf in six.
    const CompactCase cases[] = {
        {"three columns", 12, {1, 22, 333}, 1.5, ' ', {.5, -.25, 2.125}, "   ",
         "  12 " + BARS + "X2 =     1.50 " + BARS + "    1   22  333" + blanks(10) + "  " + BARS +
             "   .50   -.25   2.13 "},
        {"four columns", 123, {0, -1, 9999, 54321}, 99999.994, '*', {0, 0, 0, 0}, "#  #",
         " 123 " + BARS + "X2 = 99999.99*" + BARS + "    0   -1 999954321" + blanks(5) + "  " + BARS +
             "   .00#   .00    .00    .00#"},
        {"overwide fields", 1000, {123456, -12345, -1234}, 123456.0, '!', {1000.0, -100.0, 999.994},
         "## ",
         " *** " + BARS + "X2 = ********!" + BARS + "**********-1234" + blanks(10) + "  " + BARS +
             "******#******#999.99 "},
        {"values that round to zero", 1, {5, 5}, .53, ' ', {-.004, -.005}, "  ",
         "   1 " + BARS + "X2 =      .53 " + BARS + "    5    5" + blanks(15) + "  " + BARS +
             "   .00   -.01 "},
        {"infinite chi-square", 7, {3, 0}, inf, '!', {inf, -inf}, "##",
         "   7 " + BARS + "X2 = Infinity!" + BARS + "    3    0" + blanks(15) + "  " + BARS +
             "   Inf#  -Inf#"},
    };
    for (const CompactCase& c : cases) {
        SCOPED_TRACE(c.what);
        RowBench bench(c.row, c.frequencies, c.chiSquare, c.chiSquareFlag, c.residuals, c.flags);
        // The part up to the residuals takes 52 columns however many frequencies there are; each
        // residual and its flag add seven.
        EXPECT_EQ(c.line.size(), 52 + 7 * c.frequencies.size());
        expectRowLines(bench.table, bench.result, {c.line});
    }
}

TEST(ReportResultsTable, RowsWithoutAStatistic) {
    // A row of zeros: every expected frequency is 0, so residuals and
    // chi-square are NaN, with blank flags.
    TestedRow zeros({.5, .5}, {0, 0});
    // The flags are blank because a comparison with NaN is false, so neither limit counts as
    // exceeded.
    expectRowLines(zeros.table, zeros.result,
                   {"   1 " + BARS + "X2 =      NaN " + BARS + "    0    0" + blanks(15) + "  " +
                    BARS + "   NaN    NaN "});
    // A category of probability 0 that has observations: an infinite residual
    // (flagged) and an infinite chi-square (above the critical value).
    TestedRow zeroCell({0.0, .5, .5}, {2, 4, 4});
    // Ten observations give expected frequencies of 0, 5 and 5. The first residual divides 2 by
    // zero; the others are -1/2.236 = -.45.
    expectRowLines(zeroCell.table, zeroCell.result,
                   {"   1 " + BARS + "X2 = Infinity!" + BARS + "    2    4    4" + blanks(10) + "  " +
                    BARS + "   Inf#  -.45   -.45 "});
}

// Block layout: every line of a row's two blocks, from the line pattern of
// its number of columns. In a pattern, E is an empty line, F the first line
// and C a continuation line with the next (up to) six values.
std::string frequencyText(std::int32_t j) { return rightJustified(std::to_string(100 * j + j), 7); }
// Odd columns are positive and even ones negative. Quarters are exact in binary, so two decimals
// need no rounding: column 2 holds -2.25 and column 3 holds 3.25.
double residualOf(std::int32_t j) { return j % 2 == 0 ? -(j + 0.25) : j + 0.25; }
// Must give the text of residualOf() for the same column. The widest one, -20.25, just fills the
// six columns.
std::string residualText(std::int32_t j) {
    const std::string digits = std::to_string(j) + ".25";
    return rightJustified(j % 2 == 0 ? "-" + digits : digits, 6);
}
// Every third column is flagged whatever its residual, which shows that the writer prints the
// flags it is given and does not work them out again.
char flagOf(std::int32_t j) { return j % 3 == 0 ? '#' : ' '; }

// Row 9, chi-square 45.50 and the flag '!' are written into the first lines below, so the bench
// compared with them has to use the same values.
std::vector<std::string> blockLines(const std::string& pattern, std::int32_t n, bool frequencies) {
    std::vector<std::string> lines;
    std::int32_t next = 1;
    // Takes up to six values from where the last line stopped. The counter is shared by all lines
    // of the block, so the pattern's order decides which values land on which line.
    auto values = [&]() {
        std::string out;
        for (std::int32_t k = 0; k < 6 && next <= n; ++k, ++next) {
            out += frequencies ? frequencyText(next) : residualText(next) + flagOf(next);
        }
        return out;
    };
    for (char kind : pattern) {
        if (kind == 'E') {
            lines.push_back("");
        } else if (kind == 'F') {
            lines.push_back(frequencies ? " FREQ.    9 " + BAR + "  X2 =    45.50! " + BAR + " " + values()
                                        : " ST.RES.  9 " + BAR + " " + blanks(15) + " " + BAR + "  " +
                                              values());
        } else {
            // Continuation lines are indented to the start of the first line's values. Frequencies
            // are seven wide from column 33 and residuals six wide from column 34, so both end in
            // column 39.
            lines.push_back(blanks(frequencies ? 32 : 33) + values());
        }
    }
    return lines;
}

struct BlockCase {
    std::int32_t columns;
    const char* frequencyPattern;
    const char* residualPattern;
};

TEST(ReportResultsTable, BlockLinesByNumberOfColumns) {
    // Six values to a line. The first continuation line follows the first line directly, so 7
    // columns have no empty line between the two. An empty line follows values 12 and 18, and
    // value 6 when it is the last: 12 gives "EFCE", 13 gives "EFCEC". The frequency block also
    // opens with an empty line, which the residual block lacks.
    const BlockCase cases[] = {
        {6, "EFE", "FE"},
        {7, "EFC", "FC"},
        {11, "EFC", "FC"},
        {12, "EFCE", "FCE"},
        {13, "EFCEC", "FCEC"},
        {17, "EFCEC", "FCEC"},
        {18, "EFCECE", "FCECE"},
        {19, "EFCECEC", "FCECEC"},
        {20, "EFCECEC", "FCECEC"},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " columns");
        std::vector<std::int32_t> frequencies;
        std::vector<double> residuals;
        std::string flags;
        for (std::int32_t j = 1; j <= c.columns; ++j) {
            // Same formula as frequencyText(): column 3 holds 303. Change both together.
            frequencies.push_back(100 * j + j);
            residuals.push_back(residualOf(j));
            flags += flagOf(j);
        }
        RowBench bench(9, frequencies, 45.5, '!', residuals, flags);
        const std::vector<std::string> frequencyBlock = blockLines(c.frequencyPattern, c.columns, true);
        const std::vector<std::string> residualBlock = blockLines(c.residualPattern, c.columns, false);
        // Each frequency ends in the column of its residual, the flag follows.
        EXPECT_EQ(frequencyBlock[1].find(frequencyText(1)) + 7, 39u);
        // The residual's last digit must fall in column 39 like the frequency's, with the flag
        // after it.
        EXPECT_EQ(residualBlock[0].find(residualText(1)) + 6, 39u);
        EXPECT_EQ(frequencyBlock[1].rfind(BAR), 30u);
        EXPECT_EQ(residualBlock[0].rfind(BAR), 30u);

        // All frequency lines come before the first residual line; the two blocks do not
        // alternate.
        const std::vector<std::string> both = joined(frequencyBlock, residualBlock);
        expectRowLines(bench.table, bench.result, both);
    }
}

TEST(ReportResultsTable, BlocksGoToTheConsoleBeforeTheListing) {
    // A chi-square of zero and residuals of zero print as .00, with no zero before the point, and
    // blank flags still take up their column.
    RowBench bench(1, {1, 2, 3, 4, 5, 6}, 0.0, ' ', {0, 0, 0, 0, 0, 0}, "      ");
    JobUnits units;
    writeRowResult(units.io(), bench.table, bench.result);
    units.finish();
    const std::vector<std::string> records = {
        "",
        " FREQ.    1 " + BAR + "  X2 =      .00  " + BAR + "       1      2      3      4      5      6",
        "",
        " ST.RES.  1 " + BAR + " " + blanks(15) + " " + BAR + "  " + repeated("   .00 ", 6),
        "",
    };
    EXPECT_BYTES(consoleBytes(records), units.console());
    EXPECT_BYTES(fileBytes(records), units.listing());
}

// The field count arrives as two characters, blank included, because the format line keeps two
// columns for it.
std::vector<std::string> legendAndNote(const std::string& fieldCount) {
    return {
        "Note: # indicates that the standardised residual is larger than 3.00",
        "        in absolute value;",
        "      ! indicates that the Chi-square value exceeds the .05 critical value;",
        "      * indicates that the Chi-square value exceeds the .05 critical value,",
        "        and is within .005 of the critical value.",
        "",
        "",
        " The output has also been written in machine-readable form to file",
        " PELTOVAR.RES in format:",
        "",
        " Row Nr, X2, Frequencies (in real format), Standardised Residuals",
        " (I3,F8.2," + fieldCount + "F10.3)",
    };
}

// These records go to both units, while the rule, legend and format note are expected in the
// listing alone.
const std::vector<std::string> CLOSING = {"", "", blanks(29) + "SUCCESFUL END OF PROGRAM"};

TEST(ReportResultsTable, Trailer) {
    struct TrailerCase {
        std::int32_t columns;
        std::string rule;
        const char* fieldCount;
    };
    // Up to five columns the rule closes the compact table with junctions that open upwards; for
    // more it is a plain line of the same 84 columns. The field count is twice the number of
    // columns, for a frequency and a residual each: 4 gives " 8", 20 gives "40".
    const TrailerCase cases[] = {
        {4,
         " " + repeated(SINGLE, 4) + "\xC1\xC1" + repeated(SINGLE, 14) + "\xC1\xC1" +
             repeated(SINGLE, 27) + "\xC1\xC1" + repeated(SINGLE, 32),
         " 8"},
        {5,
         " " + repeated(SINGLE, 4) + "\xC1\xC1" + repeated(SINGLE, 14) + "\xC1\xC1" +
             repeated(SINGLE, 27) + "\xC1\xC1" + repeated(SINGLE, 32),
         "10"},
        {20, " " + repeated(SINGLE, 83), "40"},
    };
    for (const TrailerCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " columns");
        JobUnits units;
        writeResultsTrailer(units.io(), c.columns);
        units.finish();
        EXPECT_EQ(c.rule.size(), 84u);
        // The closing records go to the listing first, then to the console.
        EXPECT_BYTES(fileBytes(joined(joined({c.rule}, legendAndNote(c.fieldCount)), CLOSING)),
                     units.listing());
        // Seeing just the closing records here also shows that the legend stays off the console.
        EXPECT_BYTES(consoleBytes(CLOSING), units.console());
    }
}

}  // namespace
