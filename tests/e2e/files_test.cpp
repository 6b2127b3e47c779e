// End-to-end files: the listing's name (taken by another unit, the console,
// blank), and the run-time errors with their report on standard error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_jobs.h"
#include "tests/e2e/e2e_support.h"

namespace peltovar::e2e {
namespace {

// The keyboard job with another listing answer; `after` follows that answer.
JobCase keyboardJobWithListing(const std::string& name, const std::string& answer,
                               const std::string& after = "") {
    // Starts from keyboardJob() and replaces only the name, the typed input and the listing
    // answer. listingFile is not set here, so each caller names the file it expects to be opened.
    JobCase j = keyboardJob();
    j.name = name;
    // The order must match the dialog: title, data source, listing name, then size, kind of
    // distribution, data format, distribution and the two rows. `after` stands directly behind the
    // listing answer because a prompt for a blank name comes before the size is asked for.
    j.run.input = lines({"Test job", "0", answer}) + after +
                  lines({"2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
    // The answer is kept exactly as typed, blanks included; listingFile holds the name that is
    // really opened. For "  out.lst  " the two differ.
    j.listingName = answer;
    return j;
}

// Each block works on its own fresh JobCase, so a field changed for one case cannot carry over
// into the next.
std::vector<JobCase> listingNameCases() {
    std::vector<JobCase> cases;
    {
        JobCase j = keyboardJobWithListing("listing CON is the console", "CON");
        j.listingFile = "CON";
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJobWithListing("listing name between blanks", "  out.lst  ");
        j.listingFile = "out.lst";
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJobWithListing("blank listing name from the first argument", "");
        j.run.args = {"arg.lst"};
        j.listingFile = "arg.lst";
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJobWithListing("blank listing name asked for by its prompt", "",
                                           lines({"asked.lst"}));
        // One extra line, "asked.lst", is consumed at the opening, hence one prompt.
        j.listingPrompts = 1;
        j.listingFile = "asked.lst";
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJobWithListing("an empty line at the name prompt asks again", "",
                                           lines({"", "asked.lst"}));
        // The empty line uses up the first prompt and "asked.lst" answers the second, hence two.
        j.listingPrompts = 2;
        j.listingFile = "asked.lst";
        cases.push_back(j);
    }
    {
        // The echo keeps the blank answer; the name typed at the prompt is used only for the
        // opening.
        JobCase j = fileJob();
        j.name = "blank data file name asked for by its prompt";
        // The third answer is the blank data file name. "table.dat" comes before "file.lst"
        // because the data file is opened, and its name asked for, before the listing's name is.
        j.run.input = lines(
            {"File job", "1", "", "table.dat", "file.lst", "3 4", "1", "", ".25 .25 .25 .25"});
        j.dataFileName = "";
        j.dataFilePrompts = 1;
        cases.push_back(j);
    }
    {
        // The one argument goes to the first opening that needs one, the data file's.
        JobCase j = fileJob();
        j.name = "two blank names and one argument";
        j.run.input =
            lines({"File job", "1", "", "", "list.lst", "3 4", "1", "", ".25 .25 .25 .25"});
        j.run.args = {"table.dat"};
        j.dataFileName = "";
        j.listingName = "";
        // The argument is used up by the data file, so the blank listing name can only be filled
        // from a prompt, which "list.lst" answers.
        j.listingPrompts = 1;
        j.listingFile = "list.lst";
        cases.push_back(j);
    }
    return cases;
}

// `row` comes last here so that failures outside the table can omit it, but Failure takes it
// second, before the number. Both are ints, so swapping them would still compile.
Failure failure(Stage at, int number, const std::string& statement, const std::string& unit,
                const std::string& message, int row = 0) {
    return Failure{at, row, number, statement, unit, message};
}

std::vector<JobCase> errorCases() {
    const std::string connected = "file already connected to a different unit";
    const std::string endOfFile = "end of file encountered";
    std::vector<JobCase> cases;
    // The names differ only in case from files the program keeps open itself, PELTECHO.FIL and
    // PELTOVAR.RES, so the clash must be found without regard to case. The report still shows the
    // name as typed.
    for (const std::string& name : {std::string("peltecho.fil"), std::string("PeltoVar.Res")}) {
        JobCase j = keyboardJobWithListing("listing named " + name, name);
        j.listingFile = name;
        j.failure = failure(Stage::LISTING, 6413, "OPEN", name, connected);
        cases.push_back(j);
    }
    {
        JobCase j = formatJob();
        j.name = "listing named like the data file";
        j.run.input = lines({"Format job", "1", "rows.dat", "ROWS.DAT"});
        j.listingName = j.listingFile = "ROWS.DAT";
        j.failure = failure(Stage::LISTING, 6413, "OPEN", "ROWS.DAT", connected);
        cases.push_back(j);
    }
    {
        JobCase j = fileJob();
        j.name = "missing data file";
        j.run.input = lines({"File job", "1", " nothere.dat ", "file.lst"});
        // The expected answer keeps its surrounding blanks, while the report below names the unit
        // without them.
        j.dataFileName = " nothere.dat ";
        j.failure = failure(Stage::DATA_FILE, 6416, "OPEN", "nothere.dat", "file not found");
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJob();
        j.name = "a data source that is not a number";
        j.run.input = lines({"Test job", "y"});
        j.failure = failure(Stage::DATA_SOURCE, 6101, "READ", "CON", "invalid INTEGER");
        cases.push_back(j);
    }
    {
        // The listing is opened but not yet written: an existing one stays as it was.
        JobCase j = keyboardJob();
        j.name = "rows and columns that are not integers";
        // The 2 is a valid integer; the read fails on 3.5.
        j.run.input = lines({"Test job", "0", "out.lst", "2 3.5"});
        j.run.files = {{"out.lst", "an earlier listing\r\n"}};
        j.failure = failure(Stage::SIZE, 6101, "READ", "CON", "invalid INTEGER");
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJob();
        j.name = "no input at all";
        j.failure = failure(Stage::TITLE, 6501, "READ", "CON", endOfFile);
        j.run.input = "";
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJob();
        j.name = "end of input before the second row";
        // Two rows are announced but only the distribution and one row follow, so the input runs
        // out in row 2.
        j.run.input = lines({"Test job", "0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30"});
        j.failure = failure(Stage::ROW, 6501, "READ", "CON", endOfFile, 2);
        cases.push_back(j);
    }
    {
        JobCase j = fileJob();
        j.name = "a bad number in the data file";
        j.run.files = {{"table.dat", "10 10 10 10\r\n12 4 x 12\r\n"}};
        j.failure = failure(Stage::ROW, 6101, "READ", "table.dat", "invalid INTEGER", 2);
        cases.push_back(j);
    }
    {
        JobCase j = fileJob();
        j.name = "a data file that ends before the last row";
        // A row may continue on the next record: row 2 takes "12 4" and then "4 12" to get its
        // four values, so the end of the file is met in row 3, not row 2.
        j.run.files = {{"table.dat", "10 10 10 10\r\n12 4\r\n4 12\r\n"}};
        j.failure = failure(Stage::ROW, 6501, "READ", "table.dat", endOfFile, 3);
        cases.push_back(j);
    }
    {
        // The three values of the first row are read before the format's fault is reached.
        JobCase j = formatJob();
        j.name = "a data format without its closing parenthesis";
        j.run.input =
            lines({"Format job", "1", "rows.dat", "fmt.lst", "2 3", "0", "(3I4", "2 1 1"});
        // The distribution "2 1 1" is typed in free format, so the faulty format first matters
        // when row 1 is read from the file.
        j.format = "(3I4";
        j.failure = failure(Stage::ROW, 6988, "READ", "rows.dat", "unexpected end of format", 1);
        cases.push_back(j);
    }
    return cases;
}

class ListingNameTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(ListingNameTest, WritesTheListingWhereItsNameLeads) {
    checkJob(GetParam());
}

// googletest needs a distinct test name for each parameter, so a new case must not yield the same
// caseName as another in its suite.
INSTANTIATE_TEST_SUITE_P(Names, ListingNameTest, ::testing::ValuesIn(listingNameCases()), caseName);

class RunTimeErrorTest : public ::testing::TestWithParam<JobCase> {};

// Both suites share checkJob; what makes a case an error case is the `failure` set in its JobCase.
TEST_P(RunTimeErrorTest, ReportsOnStandardErrorAndExitsWith1) {
    checkJob(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Errors, RunTimeErrorTest, ::testing::ValuesIn(errorCases()), caseName);

// The report of a missing data file, written out in full.
TEST(RunTimeErrorReportTest, MissingDataFile) {
    // The input can stop at the file name because the failed opening ends the run before another
    // answer is read.
    const Outcome o = runProgram({lines({"File job", "1", "absent.dat"}), {}, {}});
    EXPECT_EQ("\r\nrun-time error F6416: OPEN(absent.dat)\r\n- file not found\r\n", o.errors);
    EXPECT_EQ(1, o.status);
}

}  // namespace
}  // namespace peltovar::e2e
