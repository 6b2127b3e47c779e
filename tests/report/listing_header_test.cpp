// The listing's header and the job summary: banner, date and time line,
// double rule, summary and echo-file note, distribution and critical values.
#include "report/listing_header.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/comparison_distribution.h"
#include "analysis/critical_values.h"
#include "build_settings.h"
#include "job/job_settings.h"
#include "recordio/platform.h"
#include "tests/report/report_harness.h"

using namespace peltovar;
using namespace peltovar::testing;

namespace {

// These tests pin, byte for byte, what the header and summary writers put on the console and in
// the listing. A test makes a JobUnits, calls one writer through units.io(), calls finish() and
// then compares; finish() has to come first because it writes the files out and adds the stop
// message that consoleBytes expects. The helpers build whole records with their first character in
// place: fileBytes keeps that character for the listing and consoleBytes drops it, so one list of
// records serves both units.
const std::string DOUBLE = "\xCD";
const std::string SINGLE = "\xC4";

// The box lines up because " PELTOVAR " is ten characters long, as is the run of double lines
// above and below it. The credits are taken from settings, so a change of their text needs no
// change here.
std::vector<std::string> bannerRecords() {
    return {
        blanks(31) + "\xC9" + repeated(DOUBLE, 10) + "\xBB",
        blanks(31) + "\xBA PELTOVAR \xBA",
        blanks(31) + "\xC8" + repeated(DOUBLE, 10) + "\xBC",
        "",
        " Version 2.0 (1-11-97)" + blanks(27) + settings::CREDIT_1,
        blanks(41) + settings::CREDIT_2,
        blanks(41) + settings::CREDIT_3,
        "",
        " A program to compare the rows of a contingency table with a given",
        " probability distribution via a chi-square test.",
        " The standardised residuals will be printed and compared with the standard",
        " normal distribution.",
        "",
    };
}

// The values are day, month, year, hour, minute and second; the last one, 41, has no place in
// DATE_LINE. The single digits 5, 9, 7 and 3 make the test depend on zero padding.
const LocalDateTime NOVEMBER_5_1997{5, 11, 1997, 9, 7, 3, 41};
const std::string DATE_LINE = blanks(23) + "Date: 05-11-1997 ; Time: 09:07:03";

TEST(ReportListingHeader, BannerOnTheConsole) {
    JobUnits units;
    writeBanner(units.io(), CONSOLE_UNIT);
    units.finish();
    // The first record of the run comes with no line end before it: 30 blanks, then the box.
    EXPECT_EQ(units.console().substr(0, 31), blanks(30) + "\xC9");
    EXPECT_BYTES(consoleBytes(bannerRecords()), units.console());
    // Asking for CONSOLE_UNIT must leave the listing empty, although its unit is open.
    EXPECT_BYTES(std::string(), units.listing());
}

TEST(ReportListingHeader, DateAndTimeLine) {
    struct DateCase {
        LocalDateTime when;
        std::string line;
    };
    // The later cases cover the edges: 99 in the last value must not carry into the 59 seconds,
    // the year 987 is filled up to 0987, and midnight shows as zeros.
    const DateCase cases[] = {
        {NOVEMBER_5_1997, DATE_LINE},
        {{31, 12, 2024, 23, 59, 59, 99}, blanks(23) + "Date: 31-12-2024 ; Time: 23:59:59"},
        {{1, 1, 987, 0, 0, 0, 0}, blanks(23) + "Date: 01-01-0987 ; Time: 00:00:00"},
    };
    for (const DateCase& c : cases) {
        JobUnits units;
        writeDateTimeLine(units.io(), LISTING_UNIT, c.when);
        units.finish();
        // This checks the expected text itself: 23 blanks and the 33 characters of date and time
        // make 56.
        EXPECT_EQ(c.line.size(), 56u);
        EXPECT_BYTES(fileBytes({c.line}), units.listing());
    }
}

TEST(ReportListingHeader, ListingHead) {
    JobUnits units;
    writeListingHead(units.io(), NOVEMBER_5_1997);
    units.finish();
    std::vector<std::string> records = bannerRecords();
    records.push_back(DATE_LINE);
    // The double rule is a blank and 78 line characters. The empty records around it count as
    // well, as each one is a line end in the file.
    records.insert(records.end(), {"", " " + repeated(DOUBLE, 78), "", ""});
    EXPECT_BYTES(fileBytes(records), units.listing());
    // With no records, consoleBytes gives just the stop message and its line end, so this shows
    // that the listing's head does not reach the console.
    EXPECT_BYTES(consoleBytes({}), units.console());
}

// dataSource and inputFileName keep their defaults here. The keyboard test relies on that: the
// default name must read NO INPUT FILE FOR FREQUENCIES.
JobSettings keyboardJob() {
    JobSettings s;
    s.title = blankText<TITLE_LENGTH>("Smoking and social class");
    s.listingFileName = blankText<FILE_NAME_LENGTH>("OUT.LST");
    s.rowCount = 12;
    s.columnCount = 4;
    s.distributionKind = 0;
    s.dataFormat = blankText<DATA_FORMAT_LENGTH>(" Free");
    s.freeFormat = true;
    return s;
}

// Text fields are copied at their full stored width, trailing blanks included, because the writer
// prints them that way. Numbers go through rightJustified, which does not cut, so a number too
// wide for its field must be put right by the test itself.
std::vector<std::string> summaryRecords(const JobSettings& s) {
    auto text = [](const auto& field) { return std::string(field.begin(), field.end()); };
    return {
        "",
        " " + text(s.title),
        " " + repeated(SINGLE, 78),
        padded(" Input table will be read from file", 46) + text(s.inputFileName),
        padded(" Output listing will be written to file", 46) + text(s.listingFileName),
        padded(" Number of rows", 46) + "=" + rightJustified(std::to_string(s.rowCount), 4),
        padded(" Number of columns", 46) + "=" + rightJustified(std::to_string(s.columnCount), 4),
        " Comparison distribution",
        padded("     (Frequencies = 0; probabilities = 1)", 46) + "=" +
            rightJustified(std::to_string(s.distributionKind), 4),
        " Data input format",
        "    " + text(s.dataFormat),
        "",
    };
}

const std::vector<std::string> ECHO_NOTE = {
    " Note: Input may be reused after copying PELTECHO.FIL into",
    "       a file with a different name, say DATANAME.SET",
    "       Usage: PELTOVAR <DATANAME.SET",
    "",
};

TEST(ReportListingHeader, JobSummaryOfAKeyboardJob) {
    JobUnits units;
    const JobSettings job = keyboardJob();
    writeJobSummary(units.io(), job);
    units.finish();
    const std::vector<std::string> summary = summaryRecords(job);
    // summaryRecords takes its text from the same job as the writer, so a wrong default or width
    // could pass unnoticed on both sides. These literal lines tie the helper down: for example, "
    // Free" fills a field of 40, which after four blanks gives 5 blanks, Free and 35 blanks.
    EXPECT_EQ(summary[3], padded(" Input table will be read from file", 46) +
                              padded("NO INPUT FILE FOR FREQUENCIES", 80));
    EXPECT_EQ(summary[5], padded(" Number of rows", 46) + "=  12");
    EXPECT_EQ(summary[6], padded(" Number of columns", 46) + "=   4");
    EXPECT_EQ(summary[10], blanks(5) + "Free" + blanks(35));
    EXPECT_EQ(summary[1].size(), 81u);
    EXPECT_BYTES(consoleBytes(summary), units.console());
    // The echo-file note belongs to the listing; the console is compared with the summary alone.
    EXPECT_BYTES(fileBytes(joined(summary, ECHO_NOTE)), units.listing());
}

TEST(ReportListingHeader, JobSummaryOfAFileJob) {
    JobUnits units;
    JobSettings job = keyboardJob();
    job.dataSource = 1;
    job.inputFileName = blankText<FILE_NAME_LENGTH>("TABLE.DAT");
    job.rowCount = 1000;
    job.distributionKind = -7;
    job.dataFormat = blankText<DATA_FORMAT_LENGTH>("(4I5)");
    job.freeFormat = false;
    writeJobSummary(units.io(), job);
    units.finish();
    std::vector<std::string> summary = summaryRecords(job);
    // 1000 does not fit the number field and prints as a blank and three asterisks, where
    // summaryRecords would have given "=1000". The kind -7 still fits, so its line needs no
    // change.
    summary[5] = padded(" Number of rows", 46) + "= ***";
    EXPECT_EQ(summary[8], padded("     (Frequencies = 0; probabilities = 1)", 46) + "=  -7");
    EXPECT_EQ(summary[10], "    (4I5)" + blanks(35));
    EXPECT_BYTES(fileBytes(joined(summary, ECHO_NOTE)), units.listing());
}

// The sum is given apart from the probabilities and is not added up by the test, so a case can set
// a value such as 0.9999999999999999 and see it rounded to 1.000.
struct DistributionCase {
    std::vector<double> probabilities;
    double sum;
    std::vector<std::string> valueLines;
    std::string sumField;
};

TEST(ReportListingHeader, Distribution) {
    // Values take six columns with three decimals, ten to a line after one blank. Twelve values
    // give lines of ten and two; ten or twenty must not leave an empty line behind. 12.346 fills
    // its field, so it stands directly against the 1.500 before it.
    const DistributionCase cases[] = {
        {{.25, .25, .25, .25}, 1.0, {" " + repeated("  .250", 4)}, " 1.000"},
        {{.05, .05, .05, .05, .05, .05, .05, .05, .05, .05, .25, .25},
         1.0,
         {" " + repeated("  .050", 10), " " + repeated("  .250", 2)},
         " 1.000"},
        {{.1, .1, .1, .1, .1, .1, .1, .1, .1, .1}, 0.9999999999999999, {" " + repeated("  .100", 10)},
         " 1.000"},
        {std::vector<double>(20, .05), 1.0, {" " + repeated("  .050", 10), " " + repeated("  .050", 10)},
         " 1.000"},
        {{.3, .3, .38}, 0.98, {"   .300  .300  .380"}, "  .980"},
        {{-.5, 1.5, 12.3456}, 13.3456, {"  -.500 1.50012.346"}, "13.346"},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.valueLines[0]);
        JobUnits units;
        // The distribution holds a pointer into this copy, so the copy must outlive the call of
        // writeDistribution.
        std::vector<double> values = c.probabilities;
        ComparisonDistribution distribution{values.data(), static_cast<std::int32_t>(values.size()),
                                            c.sum, 0.0};
        writeDistribution(units.io(), distribution);
        units.finish();
        const std::vector<std::string> records = joined(
            {"", " The comparison probability distribution is:", repeated(SINGLE, 44)},
            c.valueLines);
        // On the console the rule loses its first ─ to carriage control.
        EXPECT_BYTES(consoleBytes(records), units.console());
        // The heading and the rule are both 44 characters long in the listing; this spells out the
        // 43 that the console shows.
        EXPECT_NE(units.console().find("\r\n" + repeated(SINGLE, 43) + "\r\n"), std::string::npos);
        // The sum line and the empty line before it are expected in the listing alone.
        EXPECT_BYTES(fileBytes(joined(records, {"", " The sum of the probabilities is " + c.sumField})),
                     units.listing());
    }
}

// The numbers arrive as finished text, eight columns for a value and three for the degrees of
// freedom, so the cases below fix the padding as well as the digits.
std::vector<std::string> criticalValueRecords(const std::string& value05, const std::string& value01,
                                              const std::string& df) {
    return {
        "",
        "",
        " The critical Chi-square values for this problem are:",
        " X2 = " + value05 + " for Alpha = .05, and",
        " X2 = " + value01 + " for Alpha = .01 with " + df + " degrees-of-freedom",
        "",
        " Please note that the critical values are only available to the program in 2",
        " decimals. Significances of observed chi-squares very close to the critical",
        " ones might be in error. Please check.",
        "",
        "",
    };
}

TEST(ReportListingHeader, CriticalValues) {
    struct CriticalCase {
        std::int32_t columns;
        const char* value05;
        const char* value01;
        const char* df;
    };
    const CriticalCase cases[] = {
        {2, "    3.84", "    6.63", "  1"},
        {16, "   25.00", "   30.58", " 15"},
        {20, "   30.14", "   36.19", " 19"},
    };
    for (const CriticalCase& c : cases) {
        JobUnits units;
        // A row of n cells has n - 1 degrees of freedom: 2 columns give 1, and so 3.84 and 6.63.
        const std::int32_t df = c.columns - 1;
        writeCriticalValues(units.io(), criticalValue(ALPHA_05, df), criticalValue(ALPHA_01, df), df);
        units.finish();
        const std::vector<std::string> records = criticalValueRecords(c.value05, c.value01, c.df);
        EXPECT_BYTES(consoleBytes(records), units.console());
        EXPECT_BYTES(fileBytes(records), units.listing());
    }
}

}  // namespace
