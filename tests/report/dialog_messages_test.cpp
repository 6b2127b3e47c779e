// The messages of the checks on the size of the table, and the prompts.
#include "report/dialog_messages.h"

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

// Takes one list of records for both outputs, since these messages go to the console and the
// listing alike. Only the encoding differs: consoleBytes and fileBytes turn the same records into
// the bytes expected on each side. finish() comes before the comparisons, so they see the complete
// output of the run.
void expectOnConsoleAndListing(JobUnits& units, const std::vector<std::string>& records) {
    units.finish();
    EXPECT_BYTES(consoleBytes(records), units.console());
    EXPECT_BYTES(fileBytes(records), units.listing());
}

TEST(ReportDialogMessages, RowsWarning) {
    JobUnits units;
    writeRowsWarning(units.io());
    // The two empty strings are two empty records that close the message, so their line ends are
    // checked too.
    expectOnConsoleAndListing(
        units, {" WARNING:",
                " You have specified 0 or less rows. The number of rows has been reset at 1", "", ""});
}

TEST(ReportDialogMessages, TooManyColumns) {
    struct ColumnsCase {
        std::int32_t columns;
        const char* field;  // I3
    };
    // The count is printed in three columns: 1000 needs four and becomes "***", while -5 fits with
    // one blank before it. 21 is the first count above the limit of 20. The -5 also shows that
    // writeTooManyColumns does not test the range itself; that is up to its caller.
    const ColumnsCase cases[] = {{21, " 21"}, {25, " 25"}, {1000, "***"}, {-5, " -5"}};
    for (const ColumnsCase& c : cases) {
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

// The message speaks of a single column and contains no number, so one run covers it.
TEST(ReportDialogMessages, TooFewColumns) {
    JobUnits units;
    writeTooFewColumns(units.io());
    expectOnConsoleAndListing(units, {" FATAL ERROR: End of Exceution",
                                      " You have only specified a single category (column)",
                                      " This must be input error", "", ""});
}

// A prompt written to a disk file shows every character; one that leaves the
// line open is not followed by CR LF.
struct PromptCase {
    BuiltInFormat format;
    // The values for the integer fields in the order of the format; empty for a prompt without
    // numbers.
    std::vector<std::int32_t> integers;
    // The complete listing file, with CR LF only where the format ends a record.
    std::string bytes;
};

// The spaces inside the brackets show the field widths: 5 prints as " 5" for frequencies and as "
// 5" for probabilities. The rows prompt starts with an empty record, hence its leading CR LF.
TEST(ReportDialogMessages, PromptsAsWritten) {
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
        // Written to the listing unit and not to the console, where the leading blank would be
        // used up as carriage control and could not be compared.
        units.io().beginWrite(LISTING_UNIT, builtInFormat(c.format));
        // Does nothing for a prompt without numbers; the fixed text then comes from beginWrite and
        // endWrite alone.
        for (std::int32_t v : c.integers) units.io().putInteger(v);
        units.io().endWrite();
        units.finish();
        EXPECT_BYTES(c.bytes, units.listing());
    }
}

TEST(ReportDialogMessages, RowPromptRevertsIntoASecondRecord) {
    // (A, I3, \) with three items: reversion ends the first record, and the
    // final scan stops at the I3, before the backslash: both records end.
    JobUnits units;
    units.io().beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::ROW_PROMPT));
    units.io().putText("/ Row ");
    units.io().putInteger(1);
    // The third item finds no field left after the I3, so the format starts again at its A and
    // this text opens the second record.
    units.io().putText(": ");
    units.io().endWrite();
    units.finish();
    // Of the three blanks before the 1, one belongs to the text "/ Row " and two come from the I3.
    EXPECT_BYTES(fileBytes({"/ Row   1", ": "}), units.listing());
}

}  // namespace
