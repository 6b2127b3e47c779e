// The messages of the program's own checks (size of the table, working
// storage, comparison distribution), and the prompts of the dialog.
#include "report/check_messages.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "report/formats.h"
#include "tests/report/report_harness.h"

using namespace peltovar;
using namespace peltovar::testing;

namespace {

// Each message writer runs against a JobUnits of its own, and the test compares the complete bytes
// it produced, so blanks, empty records and record ends count as much as the words. The check
// messages must reach the console and the listing as the same records; this helper finishes the
// units first and then compares both outputs, each against its own encoding of the records. The
// prompt tests go round the writers: they drive the record I/O directly with a built-in format,
// items between beginWrite and endWrite, and look at the listing alone.
void expectOnConsoleAndListing(JobUnits& units, const std::vector<std::string>& records) {
    units.finish();
    EXPECT_BYTES(consoleBytes(records), units.console());
    EXPECT_BYTES(fileBytes(records), units.listing());
}

// The two empty strings at the end stand for two empty records, so the blank lines after the
// message are checked too.
TEST(ReportCheckMessages, RowsWarning) {
    JobUnits units;
    writeRowsWarning(units.io());
    expectOnConsoleAndListing(
        units, {" WARNING:",
                " You have specified 0 or less rows. The number of rows has been reset at 1", "", ""});
}

TEST(ReportCheckMessages, TooManyColumns) {
    struct ColumnsCase {
        std::int32_t columns;
        // The three characters expected for the count, leading blanks included.
        const char* field;  // I3
    };
    // 21 is the first count above the limit of 20. 1000 needs four digits and so fills I3 with
    // asterisks, while -5 still fits with its sign. The writer is called directly, so it prints
    // whatever count it is given.
    const ColumnsCase cases[] = {{21, " 21"}, {25, " 25"}, {1000, "***"}, {-5, " -5"}};
    for (const ColumnsCase& c : cases) {
        // A new JobUnits for each case keeps the output of earlier cases out of the comparison.
        JobUnits units;
        writeTooManyColumns(units.io(), c.columns);
        expectOnConsoleAndListing(
            units, {" FATAL ERROR: End of Execution",
                    std::string(" Your distribution has ") + c.field +
                        " categories, but the program only cateres for 20",
                    " If this is not an input error, please contact the author to adapt the program",
                    std::string(" Please send e-mail to: ") + settings::MAINTAINER_EMAIL, "", ""});
    }
}

TEST(ReportCheckMessages, TooFewColumns) {
    JobUnits units;
    writeTooFewColumns(units.io());
    expectOnConsoleAndListing(units, {" FATAL ERROR: End of Exceution",
                                      " You have only specified a single category (column)",
                                      " This must be input error", "", ""});
}

TEST(ReportCheckMessages, TableTooLarge) {
    struct SizeCase {
        std::int32_t rows, columns;
        const char* fields;  // I11 and I3, between brackets
    };
    // 8193 rows of 3 columns make 24579 cells, above the 16384. 2147483647 is the largest 32-bit
    // integer: its ten digits leave one blank in I11.
    const SizeCase cases[] = {
        {8193, 3, "[       8193][  3]"},
        {2147483647, 20, "[ 2147483647][ 20]"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.fields);
        JobUnits units;
        writeTableTooLarge(units.io(), c.rows, c.columns);
        // The brackets only make the blanks visible. Characters 1 to 11 are the row field, 12 and
        // 13 the inner brackets, and 14 to 16 the column field.
        const std::string f = c.fields;
        expectOnConsoleAndListing(
            units, {" FATAL ERROR: End of Execution",
                    " The table of" + f.substr(1, 11) + " rows and" + f.substr(14, 3) +
                        " columns does not fit",
                    " the working storage of at most 16384 cells.", "", ""});
    }
}

// The records shared by all fatal cases; the line with the difference varies and is added by the
// test.
const std::vector<std::string> DISTRIBUTION_FATAL_RECORDS = {
    "",
    " FATAL ERROR: End of Execution",
    " The probabilities supplied do not form a proper probability distribution,",
    " because they do not add to 1.00 within a tolerance of .05",
};
const std::vector<std::string> DISTRIBUTION_WARNING_RECORDS = {
    "",
    " WARNING:",
    " The probabilities supplied do not form a proper probability distribution,",
    " because they do not add to 1.00 within a tolerance of .01",
    " However, the difference is small enough so that this might",
    " be due to insufficient decimals of the input. Please check.",
};

struct DifferenceCase {
    // Selects the writer and the expected records; the test does not derive it from the
    // difference.
    bool fatal;
    double difference;
    // F6.3 has room for two digits before the point: 99.000 fills all six characters, 999.000
    // would need seven and becomes asterisks. Below 1 the zero before the point is dropped.
    const char* field;  // F6.3, between brackets
};

TEST(ReportCheckMessages, DistributionFatalAndWarningEndWithTheDifference) {
    // The differences of borderline sums as the distribution computes them:
    // both .050 cases are shown alike, one fatal and one a warning.
    const DifferenceCase cases[] = {
        {true, 0.050000000000000044, "[  .050]"},
        {true, 0.06000000000000005, "[  .060]"},
        {true, 3.0, "[ 3.000]"},
        {true, 99.0, "[99.000]"},
        {true, 999.0, "[******]"},
        {false, 0.04999999999999993, "[  .050]"},
        {false, 0.030000000000000027, "[  .030]"},
        {false, 0.010000000000000009, "[  .010]"},
    };
    for (const DifferenceCase& c : cases) {
        SCOPED_TRACE(c.field);
        JobUnits units;
        if (c.fatal) writeDistributionFatal(units.io(), c.difference);
        else writeDistributionWarning(units.io(), c.difference);
        // A copy, so that adding the last record leaves the shared lists unchanged for the next
        // case.
        std::vector<std::string> records =
            c.fatal ? DISTRIBUTION_FATAL_RECORDS : DISTRIBUTION_WARNING_RECORDS;
        // Drops the brackets but keeps the blanks of the field, so .050 follows "is" after three
        // blanks.
        records.push_back(" The difference with 1.00 is " + std::string(c.field).substr(1, 6));
        expectOnConsoleAndListing(units, records);
    }
}

// Like the distribution messages, this one opens with an empty record and has none at its end.
TEST(ReportCheckMessages, ZeroFrequencies) {
    JobUnits units;
    writeZeroFrequencies(units.io());
    expectOnConsoleAndListing(units, {"", " FATAL ERROR: End of Execution",
                                      " The frequencies supplied add up to zero, so they do not form a",
                                      " distribution"});
}

// A prompt written to a disk file shows every character; one that leaves the
// line open is not followed by CR LF.
struct PromptCase {
    BuiltInFormat format;
    // The values for the integer fields in the order of the format; empty for a prompt of fixed
    // text.
    std::vector<std::int32_t> integers;
    // Raw bytes with any CR LF written out, because a list of records could not show a line left
    // open.
    std::string bytes;
};

// The same 5 takes two characters in the frequencies prompt and three in the probabilities prompt,
// so the two texts are not interchangeable.
TEST(ReportPrompts, PromptsAsWritten) {
    const PromptCase cases[] = {
        {BuiltInFormat::TITLE_PROMPT, {}, " Enter title of job - "},
        {BuiltInFormat::DATA_SOURCE_PROMPT, {}, " Data from screen (=0) or from file (=1)    - "},
        {BuiltInFormat::INPUT_FILE_PROMPT, {}, " Enter name input file for frequencies      - "},
        {BuiltInFormat::LISTING_FILE_PROMPT, {}, " Enter name of output file                  - "},
        {BuiltInFormat::SIZE_PROMPT, {}, " Enter number of rows and columns           - "},
        {BuiltInFormat::DISTRIBUTION_HEADING_PROMPT, {},
         " Input comparison distribution:" + blanks(15) + "\r\n"},
        {BuiltInFormat::DISTRIBUTION_KIND_PROMPT, {}, " Frequencies (=0), probabilities (=1)       - "},
        {BuiltInFormat::DATA_FORMAT_NOTE_PROMPT, {},
         " Data input format - invalid formats are taken to be FREE\r\n"},
        {BuiltInFormat::DATA_FORMAT_PROMPT, {}, " Enter integer data format; blank is free   - "},
        {BuiltInFormat::FREQUENCIES_PROMPT, {5},
         " Supply frequencies of comparison distribution ( 5 numbers) in free format\r\n"},
        {BuiltInFormat::PROBABILITIES_PROMPT, {5},
         " Supply probabilities of comparison distribution (  5 numbers)\r\n"},
        {BuiltInFormat::ROWS_PROMPT, {4, 3},
         "\r\n Supply   4 rows of   3 frequencies each, in free format\r\n"},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(std::string(builtInFormatName(c.format)));
        JobUnits units;
        units.io().beginWrite(LISTING_UNIT, builtInFormat(c.format));
        // With no integers the loop does nothing, and the fixed text must come out between
        // beginWrite and endWrite alone.
        for (std::int32_t v : c.integers) units.io().putInteger(v);
        units.io().endWrite();
        units.finish();
        EXPECT_BYTES(c.bytes, units.listing());
    }
}

TEST(ReportPrompts, RowPromptRevertsIntoASecondRecord) {
    // (A, I3, \) with three items: reversion ends the first record, and the
    // final scan stops at the I3, before the backslash: both records end.
    JobUnits units;
    units.io().beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::ROW_PROMPT));
    units.io().putText("/ Row ");
    units.io().putInteger(1);
    // The first two items use up A and I3, so this third one makes the format start again at A, in
    // a new record.
    units.io().putText(": ");
    units.io().endWrite();
    units.finish();
    // The 1 fills I3 as two blanks and a digit, which with the blank ending the text gives three
    // blanks after "Row".
    EXPECT_BYTES(fileBytes({"/ Row   1", ": "}), units.listing());
}

}  // namespace
