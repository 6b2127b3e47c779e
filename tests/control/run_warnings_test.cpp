// The warnings of whole jobs run in memory: which rows a warning names and
// why, their order, and none at a fatal stop or a run-time error.
#include "control/run_job.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/memory_platform.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::firstDifference;

namespace {

// Each expected warning starts with this prefix, while a run-time error's report does not, so the
// last case below spells out its whole text without it.
const std::string WARNING = "peltovar: warning: ";

// A keyboard job: the size answer, the distribution's kind and values, then
// the rows, one line each.
std::string keyboardJob(const std::string& size, const std::string& kind,
                        const std::string& distribution, const std::vector<std::string>& rows) {
    // The answer 0 means that the table is typed, so the listing's name follows at once, with no
    // data file name between. The empty line after the kind is an answer of its own; without it
    // the distribution's values would be taken for that answer.
    std::string input =
        "Warnings\n0\nOUT.LST\n" + size + "\n" + kind + "\n\n" + distribution + "\n";
    // With no rows the input ends after the distribution's values, which suits a job that stops at
    // the distribution's check.
    for (const std::string& row : rows) input += row + "\n";
    return input;
}

std::vector<std::string> copies(const std::string& row, std::size_t count) {
    return std::vector<std::string>(count, row);
}

struct WarningsCase {
    const char* what;
    std::string input;
    // 0 when the run goes to its end, even if some rows could not be tested; 2 at a fatal stop; 1
    // at a run-time error.
    int status;
    std::string errors;  // standard error, CR LF after each line
};

// An expected frequency is the row's sum times the column's share. With 1 1 2 the shares are .25,
// .25 and .5: the row 5 5 10 adds up to 20 and gives exactly 5, 5 and 10, which draws no warning,
// while 5 5 9 adds up to 19 and gives 4.75 twice, which does. Rows that cannot be tested are left
// out of the count of low expected frequencies.
TEST(ControlRunWarnings, EachWarningNamesItsRowsAndCause) {
    const WarningsCase cases[] = {
        {"a clean job: expected frequencies of 5 and more",
         keyboardJob("2 3", "0", "1 1 2", {"10 20 30", "5 5 10"}), 0, ""},
        {"one row with a negative frequency, tested as it is",
         keyboardJob("2 3", "0", "1 1 2", {"10 -2 30", "5 5 10"}), 0,
         WARNING + "row 1 has a negative frequency\r\n"},
        {"one row with expected frequencies below 5",
         keyboardJob("2 3", "0", "1 1 2", {"10 20 30", "5 5 9"}), 0,
         WARNING + "row 2 has expected frequencies below 5: its chi-square p-value may be "
                   "inaccurate (see --simulate)\r\n"},
        {"rows with expected frequencies below 5, a negative frequency among them",
         keyboardJob("3 3", "0", "1 1 2", {"10 20 30", "-1 2 3", "1 1 1"}), 0,
         WARNING + "row 2 has a negative frequency\r\n" + WARNING +
             "2 rows have expected frequencies below 5, the first being row 2: their chi-square "
             "p-values may be inaccurate (see --simulate)\r\n"},
        {"rows adding up to less than zero",
         keyboardJob("3 3", "0", "1 1 2", {"1 1 1", "-5 1 1", "-1 0 0"}), 0,
         WARNING + "2 rows have a negative frequency, the first being row 2\r\n" + WARNING +
             "2 rows could not be tested, the first being row 2: its frequencies add up to less "
             "than zero, so an expected frequency is negative\r\n" +
             WARNING + "row 1 has expected frequencies below 5: its chi-square p-value may be "
                       "inaccurate (see --simulate)\r\n"},
        {"a row adding up to zero is not one with expected frequencies below 5",
         keyboardJob("2 3", "0", "1 1 2", {"5 5 10", "0 0 0"}), 0,
         WARNING + "row 2 could not be tested: its frequencies add up to zero, so every expected "
                   "frequency is zero\r\n"},
        {"a column of probability zero is named before a row adding up to zero",
         keyboardJob("2 3", "0", "1 0 1", {"0 0 0", "1 2 3"}), 0,
         WARNING + "2 rows could not be tested, the first being row 1: column 2 has probability "
                   "zero, so its expected frequency is zero\r\n"},
        {"a column of negative probability",
         keyboardJob("2 3", "1", ".6 -.1 .5", {"4 4 4", "1 2 3"}), 0,
         WARNING + "2 rows could not be tested, the first being row 1: column 2 has a negative "
                   "probability, so its expected frequency is negative\r\n"},
        {"999 rows show every row number", keyboardJob("999 2", "0", "1 1", copies("5 5", 999)),
         0, ""},
        {"1000 rows, with the other warnings first",
         keyboardJob("1000 2", "0", "1 1", [] {
             // Each row 1 1 has expected frequencies of 1, so every row starts out as one with low
             // expected frequencies.
             std::vector<std::string> rows = copies("1 1", 1000);
             // Index 499 is row 500. Its sum of zero makes it untestable, so the last warning
             // counts 999 rows and not 1000.
             rows[499] = "0 0";
             // Row 1000 adds up to 2 in spite of its negative frequency, so it is tested and still
             // counts among the 999.
             rows[999] = "-1 3";
             return rows;
         }()),
         0,
         WARNING + "row 1000 has a negative frequency\r\n" + WARNING +
             "row 500 could not be tested: its frequencies add up to zero, so every expected "
             "frequency is zero\r\n" +
             WARNING +
             "the table has 1000 rows: row numbers from 1000 on show as *** in the listing, on "
             "the console and in PELTOVAR.RES, as does the number of rows in the job summary\r\n" +
             WARNING +
             "999 rows have expected frequencies below 5, the first being row 1: their "
             "chi-square p-values may be inaccurate (see --simulate)\r\n"},
        {"a fatal stop shows none", keyboardJob("1000 2", "1", ".5 .4", {}), 2, ""},
        {"a run-time error shows only its report", keyboardJob("1000 2", "0", "1 1", {"-1 2", "x"}),
         1, "\r\nrun-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n"},
    };
    for (const WarningsCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new platform for each case keeps the files and output of one job out of the next.
        MemoryPlatform platform;
        platform.standardInput = c.input;
        EXPECT_EQ(runJob(platform), c.status);
        // The expected texts give no place for an error, so standard error goes through
        // withoutPlace first. The whole text is compared, so an extra, missing or reordered
        // warning fails the case.
        EXPECT_EQ(firstDifference(c.errors, peltovar::testing::withoutPlace(platform.standardError)), "");
    }
}

}  // namespace
