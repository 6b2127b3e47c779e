// The warnings at the normal end of a run.
#include "report/run_warnings.h"

#include <string>
#include <string_view>

#include "job/run_warnings.h"
#include "recordio/record_io.h"

namespace peltovar {

namespace {

// The start of each warning line; a constant, so that nothing is allocated
// before the run begins.
constexpr std::string_view PREFIX = "peltovar: warning: ";
// Returns an owned string because the callers join their text to it with +, which a string_view
// does not offer alongside std::string.
std::string warning() { return std::string(PREFIX); }

std::string number(std::int32_t value) { return std::to_string(value); }

// A warning about the rows of `tally`: "row 7 has ..." for one row, "3 rows
// have ..., the first being row 7" for more.
std::string rowsHead(const RowTally& tally, const std::string& one, const std::string& many) {
    // The callers come here only with a count above 0; a count of 0 would fall through to the
    // plural form and name a first row that does not exist.
    if (tally.count == 1) return warning() + "row " + number(tally.firstRow) + " " + one;
    return warning() + number(tally.count) + " rows " + many + ", the first being row " +
           number(tally.firstRow);
}

// The text follows "could not be tested: ", so with several rows its "its" refers to the row named
// last, the first of the tally. The column is named only where a single probability is the cause;
// the two causes that lie in the row's total leave it out.
std::string untestedReason(const RunWarnings& warnings) {
    const std::string column = "column " + number(warnings.untestedColumn);
    switch (warnings.untestedCause) {
    case UntestedCause::ZERO_PROBABILITY:
        return column + " has probability zero, so its expected frequency is zero";
    case UntestedCause::ZERO_TOTAL:
        return "its frequencies add up to zero, so every expected frequency is zero";
    case UntestedCause::NEGATIVE_TOTAL:
        return "its frequencies add up to less than zero, so an expected frequency is negative";
    case UntestedCause::NEGATIVE_PROBABILITY:
        return column + " has a negative probability, so its expected frequency is negative";
    }
    // Reached only by a cause outside the cases above; the warning would then end after its colon.
    return {};
}

}  // namespace

// Each block tests its own condition, so one run can give several warnings or none. The order of
// the blocks is the order in which the lines are handed to `io`, which the header promises.
void writeRunWarnings(RecordIo& io, const RunWarnings& warnings) {
    const std::string& file = warnings.dataFileName;
    if (warnings.furtherDataLine > 0) {
        const std::string rows = warnings.rowsRead == 1 ? "the 1 row read"
                                                        : "the " + number(warnings.rowsRead) +
                                                              " rows read";
        io.warnAtStop(warning() + file + " holds more data after " + rows + ", from line " +
                      std::to_string(warnings.furtherDataLine) + " on: it was not read");
    }
    const LineTally& lines = warnings.longRowLines;
    // The rows of a table typed at the keyboard come from standard input.
    const std::string source = file.empty() ? "standard input" : file;
    // This tally counts lines of the input, not rows of the table, so the sentences are built here
    // and not by rowsHead.
    if (lines.count == 1) {
        io.warnAtStop(warning() + "line " + std::to_string(lines.firstLine) + " of " + source +
                      " holds more values than its row takes: the rest of the line was not read");
    } else if (lines.count > 1) {
        io.warnAtStop(warning() + number(lines.count) + " lines of " + source +
                      " hold more values than their rows take, the first being line " +
                      std::to_string(lines.firstLine) + ": the rest of each line was not read");
    }
    if (warnings.negativeFrequencies.count > 0) {
        io.warnAtStop(rowsHead(warnings.negativeFrequencies, "has a negative frequency",
                               "have a negative frequency"));
    }
    if (warnings.untestedRows.count > 0) {
        // Reads the same after "row 7" and after "3 rows", so it serves as both forms.
        const std::string verb = "could not be tested";
        io.warnAtStop(rowsHead(warnings.untestedRows, verb, verb) + ": " +
                      untestedReason(warnings));
    }
    // The value is printed as the number of rows in the whole table, not as the excess over the
    // limit: 1200 gives "the table has 1200 rows: row numbers from 1000 on".
    if (warnings.rowsBeyondRowNumbers > 0) {
        io.warnAtStop(warning() + "the table has " + number(warnings.rowsBeyondRowNumbers) +
                      " rows: row numbers from " + number(LARGEST_SHOWN_ROW_NUMBER + 1) +
                      " on show as *** in the listing, on the console and in PELTOVAR.RES, "
                      "as does the number of rows in the job summary");
    }
    const RowTally& small = warnings.smallExpectedRows;
    if (small.count > 0) {
        const std::string head = rowsHead(small, "has expected frequencies below 5",
                                          "have expected frequencies below 5");
        // The parentheses around the choice are needed, since + binds tighter than ?:. The hint at
        // --simulate follows both forms.
        io.warnAtStop(head + (small.count == 1 ? ": its chi-square p-value may be inaccurate"
                                               : ": their chi-square p-values may be inaccurate") +
                      " (see --simulate)");
    }
}

}  // namespace peltovar
