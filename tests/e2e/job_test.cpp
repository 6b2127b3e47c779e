// End-to-end jobs that run to their normal end, and their replay from a copy
// of the echo file.
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_jobs.h"
#include "tests/e2e/e2e_support.h"

namespace peltovar::e2e {
namespace {

JobCase dataSourceTwoJob() {
    JobCase j = keyboardJob();
    j.name = "data source 2 is taken as the keyboard";
    j.run.input = lines({"Test job", "2", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
    j.dataSource = 2;
    return j;
}

// A comma with no value between leaves the cell of the zero-filled table at 0.
JobCase nullValueJob() {
    JobCase j = keyboardJob();
    j.name = "a null value in a typed row leaves 0";
    j.run.input = lines({"Test job", "0", "out.lst", "2 3", "0", "", "1 1 2", "4,,4", "5 5 5"});
    j.table[0] = {
        {4, 0, 4}, "4.00", ' ', {"1.41", "-1.41", ".00"}, "   ", {"1.414", "-1.414", ".000"}};
    return j;
}

// Twenty columns, the most accepted: the block layout, two lines of the
// distribution, 19 degrees of freedom; repeat counts in the typed values.
JobCase twentyColumnsJob() {
    JobCase j;
    j.name = "twenty columns";
    j.run.input = lines({"Twenty", "0", "t.lst", "1 20", "0", "", "20*1", "25 19*5"});
    j.title = "Twenty";
    j.listingName = j.listingFile = "t.lst";
    j.rows = 1;
    j.columns = 20;
    j.distributionEcho = copies("1.000000000000000", 20);
    j.distribution = copies(".050", 20);
    RowCase row{{25}, "63.33", '!', {"7.76"}, "#" + blanks(19), {"7.757"}};
    for (int c = 2; c <= 20; ++c) {
        row.frequencies.push_back(5);
        row.residuals.push_back("-.41");
        row.residualsInFile.push_back("-.408");
    }
    j.table = {row};
    return j;
}

// 4,096 rows of 4 columns fill the working storage's 16,384 cells exactly;
// row numbers from 1000 on print as asterisks.
JobCase largestTableJob() {
    JobCase j;
    j.name = "a table of 16384 cells";
    j.run.input =
        lines({"Largest", "1", "big.dat", "big.lst", "4096 4", "1", "", ".25 .25 .25 .25"});
    std::string data;
    for (int i = 0; i < 4096; ++i)
        data += "1 1 1 1\r\n";
    j.run.files = {{"big.dat", data}};
    j.title = "Largest";
    j.dataSource = 1;
    j.dataFileName = "big.dat";
    j.listingName = j.listingFile = "big.lst";
    j.rows = 4096;
    j.columns = 4;
    j.kind = 1;
    j.distributionEcho = copies("2.500000000000000E-001", 4);
    j.distribution = copies(".250", 4);
    j.table.assign(4096,
                   RowCase{{1, 1, 1, 1}, ".00", ' ', copies(".00", 4), "    ", copies(".000", 4)});
    return j;
}

// One typed row against a distribution typed as `typedDistribution`.
JobCase oneRowJob(const std::string& name, int columns, int kind,
                  const std::string& typedDistribution, const std::string& typedRow,
                  std::vector<std::string> echo, std::vector<std::string> shown,
                  const RowCase& row) {
    JobCase j;
    j.name = name;
    j.run.input = lines({"One row", "0", "one.lst", "1 " + std::to_string(columns),
                         std::to_string(kind), "", typedDistribution, typedRow});
    j.title = "One row";
    j.listingName = j.listingFile = "one.lst";
    j.rows = 1;
    j.columns = columns;
    j.kind = kind;
    j.distributionEcho = std::move(echo);
    j.distribution = std::move(shown);
    j.table = {row};
    return j;
}

// The layouts at their edges: two columns (the widest tab in the compact
// line), five (none), six (the block layout, each block ending in an empty line).
std::vector<JobCase> layoutJobs() {
    return {oneRowJob("two columns", 2, 1, ".25 .75", "10 6",
                      {"2.500000000000000E-001", "7.500000000000000E-001"}, {".250", ".750"},
                      {{10, 6}, "12.00", '!', {"3.00", "-1.73"}, "# ", {"3.000", "-1.732"}}),
            oneRowJob("five columns", 5, 0, "1 1 1 1 1", "1 2 3 4 5",
                      copies("1.000000000000000", 5), copies(".200", 5),
                      {{1, 2, 3, 4, 5},
                       "3.33",
                       ' ',
                       {"-1.15", "-.58", ".00", ".58", "1.15"},
                       "     ",
                       {"-1.155", "-.577", ".000", ".577", "1.155"}}),
            oneRowJob("six columns", 6, 0, "6*1", "1 2 3 4 5 15", copies("1.000000000000000", 6),
                      copies(".167", 6),
                      {{1, 2, 3, 4, 5, 15},
                       "26.00",
                       '!',
                       {"-1.79", "-1.34", "-.89", "-.45", ".00", "4.47"},
                       "     #",
                       {"-1.789", "-1.342", "-.894", "-.447", ".000", "4.472"}})};
}

std::vector<JobCase> normalJobs() {
    std::vector<JobCase> jobs{keyboardJob(),      fileJob(),      formatJob(),
                              dataSourceTwoJob(), nullValueJob(), twentyColumnsJob(),
                              largestTableJob()};
    for (const JobCase& j : layoutJobs())
        jobs.push_back(j);
    return jobs;
}

class NormalJobTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(NormalJobTest, WritesTheReportTheEchoAndTheResults) {
    checkJob(GetParam());
}

// A copy of the echo file as standard input gives the same answers, table and
// files, apart from the date and time line.
TEST_P(NormalJobTest, ACopyOfTheEchoFileRepeatsTheJob) {
    checkReplay(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Jobs, NormalJobTest, ::testing::ValuesIn(normalJobs()), caseName);

// The listing's date and time line shows the local time of the run.
TEST(DateLineTest, ShowsTheLocalDateAndTimeOfTheRun) {
    const std::time_t before = std::time(nullptr);
    const Outcome o = runProgram(keyboardJob().run);
    const std::time_t after = std::time(nullptr);
    const std::string& listing = o.files.at("out.lst");
    const std::size_t at = listing.find("Date: ");
    ASSERT_NE(std::string::npos, at);
    ASSERT_GE(at, 23u);
    EXPECT_EQ(CRLF + blanks(23), listing.substr(at - 25, 25));
    std::tm when{};
    int day = 0, month = 0, year = 0;
    ASSERT_EQ(6, std::sscanf(listing.c_str() + at, "Date: %2d-%2d-%4d ; Time: %2d:%2d:%2d", &day,
                             &month, &year, &when.tm_hour, &when.tm_min, &when.tm_sec));
    when.tm_mday = day;
    when.tm_mon = month - 1;
    when.tm_year = year - 1900;
    when.tm_isdst = -1;
    const std::time_t shown = std::mktime(&when);
    EXPECT_LE(before - 1, shown);
    EXPECT_GE(after + 1, shown);
}

}  // namespace
}  // namespace peltovar::e2e
