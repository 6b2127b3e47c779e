// End-to-end dialog: answers at their edges, the checks on the size of the
// table and the distribution, and the fatal stops with what they leave.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_jobs.h"
#include "tests/e2e/e2e_support.h"

namespace peltovar::e2e {
namespace {

// A keyboard job of one typed row of 10 20 30 against .25 .25 .5.
JobCase oneRowJob(const std::string& name, const std::string& size, int rows) {
    // Starts from the keyboard job and keeps its three columns and its distribution, so the case
    // needs just one typed row.
    JobCase j = keyboardJob();
    j.name = name;
    j.run.input = lines({"Test job", "0", "out.lst", size, "0", "", "1 1 2", "10 20 30"});
    // The answer as read, not the count used: build() echoes 0 or -2, adds the warning and then
    // goes on with 1 row.
    j.rows = rows;
    // Keeps the row 10 20 30, whose expected results still hold.
    j.table.resize(1);
    return j;
}

// Each case changes a standard job's input and just those expected fields that the answers alter.
// Where no expected field changes, the run must leave the same bytes as the standard job.
std::vector<JobCase> answerCases() {
    std::vector<JobCase> cases;
    const std::string title85 = rep("ABCDEFGHIJ", 8) + "KLMNO";
    {
        JobCase j = keyboardJob();
        j.name = "a title of 85 characters keeps its first 80";
        j.run.input =
            lines({title85, "0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
        // 8 * 10 + 5 = 85 characters are typed; the last five, KLMNO, must appear neither in the
        // echo nor in the summary.
        j.title = title85.substr(0, 80);
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJob();
        j.name = "an empty title";
        j.run.input = lines({"", "0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
        j.title = "";
        cases.push_back(j);
    }
    for (const std::string& source : {std::string("1,"), std::string(" 1 ")}) {
        JobCase j = fileJob();
        j.name = "data source [" + source + "] after an empty line";
        // The empty line is skipped without a second prompt, and both spellings must be echoed as
        // the plain integer 1.
        j.run.input = lines(
            {"File job", "", source, "table.dat", "file.lst", "3 4", "1", "", ".25 .25 .25 .25"});
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJob();
        j.name = "rows and columns on two lines";
        j.run.input =
            lines({"Test job", "0", "out.lst", "2", "3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
        cases.push_back(j);
    }
    // Only a format beginning with "(" is one; the echo keeps the answer as typed.
    for (const std::string& format : {std::string(" (3I4)"), std::string("3I4")}) {
        JobCase j = formatJob();
        j.name = "format [" + format + "] is free format";
        j.run.input =
            lines({"Format job", "1", "rows.dat", "fmt.lst", "2 3", "0", format, "2 1 1"});
        // In free format the abutting fields of the standard file would read as a single number,
        // so blanks separate the values here.
        j.run.files = {{"rows.dat", "8 4 4\r\n10 3 3\r\n"}};
        j.format = format;
        cases.push_back(j);
    }
    {
        JobCase j = keyboardJob();
        j.name = "a comma after the rows waits for the columns on the next line";
        j.run.input =
            lines({"Test job", "0", "out.lst", "2,", "3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
        cases.push_back(j);
    }
    {
        JobCase j = fileJob();
        j.name = "distribution kind 7 is probabilities";
        j.run.input =
            lines({"File job", "1", "table.dat", "file.lst", "3 4", "7", "", ".25 .25 .25 .25"});
        // The 7 itself is echoed and shown in the summary; a kind other than 0 selects the wording
        // for probabilities.
        j.kind = 7;
        cases.push_back(j);
    }
    {
        // A row may run over two lines; what follows its last value is skipped.
        JobCase j = keyboardJob();
        j.name = "typed rows over two lines and with a value too many";
        // The distribution takes 1 1 and then 2 from the next line. Row 1 takes 10 20 and then 30,
        // dropping 40, so row 2 must start at 5 5 5.
        j.run.input = lines(
            {"Test job", "0", "out.lst", "2 3", "0", "", "1 1", "2", "10 20", "30 40", "5 5 5"});
        cases.push_back(j);
    }
    {
        std::string earlier;
        // The 500 lines come to over 14000 bytes, more than this job writes to a file, so a tail
        // left behind would show up in the comparison.
        for (int i = 1; i <= 500; ++i)
            earlier += "line " + std::to_string(i) + " of an earlier file\r\n";
        JobCase j = keyboardJob();
        j.name = "existing files are written over from their start";
        j.run.files = {{"PELTECHO.FIL", earlier}, {"PELTOVAR.RES", earlier}, {"out.lst", earlier}};
        cases.push_back(j);
    }
    cases.push_back(oneRowJob("0 rows draw the warning", "0 3", 0));
    cases.push_back(oneRowJob("-2 rows draw the warning", "-2 3", -2));
    {
        // .3 + .3 + .38 differs from 1 by 0.020000000000000018.
        JobCase j;
        j.name = "probabilities off by more than .01 draw the warning";
        j.run.input = lines({"Warn job", "0", "w.lst", "1 3", "1", "", ".3 .3 .38", "30 30 40"});
        j.title = "Warn job";
        j.listingName = j.listingFile = "w.lst";
        j.rows = 1;
        j.columns = 3;
        j.kind = 1;
        j.distributionEcho = {"3.000000000000000E-001", "3.000000000000000E-001",
                              "3.800000000000000E-001"};
        j.distribution = {".300", ".300", ".380"};
        j.probabilitySum = ".980";
        // The difference .02 lies above .01 but not above .05, so the job warns and still runs to
        // its normal end.
        j.check = Check::WARNING;
        j.difference = ".020";
        // The probabilities are used as typed, not rescaled to 1: of 100 observations 30, 30 and
        // 38 are expected. The last residual is (40 - 38) / sqrt(38) = .324 and chi-square is 4 /
        // 38 = .105, printed as .11.
        j.table = {
            {{30, 30, 40}, ".11", ' ', {".00", ".00", ".32"}, "   ", {".000", ".000", ".324"}}};
        cases.push_back(j);
    }
    return cases;
}

// A job that ends at a fatal stop: the listing, written over, holds only what
// the run wrote; an existing results file is left as it was.
JobCase fatalJob(const std::string& name, const std::vector<std::string>& typed, int rows,
                 int columns) {
    JobCase j;
    j.name = name;
    j.run.input = lines(typed);
    // finish() expects the old results to survive because no results record is written before a
    // stop, while the first record written to f.lst replaces its old contents.
    j.run.files = {{"PELTOVAR.RES", "   1    2.00 former results\r\n"},
                   {"f.lst", "a listing\r\nof an earlier run\r\n"}};
    j.title = typed[0];
    j.listingName = j.listingFile = "f.lst";
    // The numbers the program should read, given apart from the typed text because they can differ
    // from it: "4/" gives 4 and 0.
    j.rows = rows;
    j.columns = columns;
    return j;
}

std::vector<JobCase> fatalCases() {
    // The limits are 2 to 20 columns and 16384 cells. 3277 * 5 = 16385 is one cell too many, and
    // 2147483647 * 2 exceeds 32 bits, so the product needs a wider type. The size of the table is
    // checked after the kind and format, hence the two further answers in those cases.
    std::vector<JobCase> cases{
        fatalJob("21 columns", {"Fatal", "0", "f.lst", "3 21"}, 3, 21),
        fatalJob("1000 columns", {"Fatal", "0", "f.lst", "3 1000"}, 3, 1000),
        fatalJob("1 column", {"Fatal", "0", "f.lst", "3 1"}, 3, 1),
        fatalJob("0 columns", {"Fatal", "0", "f.lst", "3 0"}, 3, 0),
        fatalJob("-3 columns", {"Fatal", "0", "f.lst", "3 -3"}, 3, -3),
        fatalJob("a slash after the rows leaves 0 columns", {"Fatal", "0", "f.lst", "4/"}, 4, 0),
        fatalJob("0 rows and 30 columns", {"Fatal", "0", "f.lst", "0 30"}, 0, 30),
        fatalJob("3277 rows of 5 columns exceed the working storage",
                 {"Big", "0", "f.lst", "3277 5", "0", ""}, 3277, 5),
        fatalJob("2147483647 rows of 2 columns exceed the working storage",
                 {"Big", "0", "f.lst", "2147483647 2", "0", ""}, 2147483647, 2),
    };
    // .5 + .45 differs from 1 by 0.050000000000000044.
    JobCase p = fatalJob("probabilities off by .05",
                         {"Fatal", "0", "f.lst", "1 2", "1", "", ".5 .45"}, 1, 2);
    p.kind = 1;
    p.distributionEcho = {"5.000000000000000E-001", "4.500000000000000E-001"};
    // Ends the expectation right after the echoed distribution, so the printed distribution and
    // the table can stay empty.
    p.check = Check::FATAL;
    // Prints the same as the tolerance, yet the unrounded difference is just above .05 and so is
    // fatal.
    p.difference = ".050";
    cases.push_back(p);
    return cases;
}

class DialogAnswerTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(DialogAnswerTest, RunsTheJobAsTheAnswersSay) {
    checkJob(GetParam());
}

// The echo holds the values as read, without skipped lines or surplus numbers, so the replay's
// input may differ from the typed one while its output may not.
TEST_P(DialogAnswerTest, ACopyOfTheEchoFileRepeatsTheJob) {
    checkReplay(GetParam());
}

// caseName turns each character other than a letter or digit into an underscore, and GoogleTest
// needs the results to be unique. The sources "1," and " 1 " stay apart by one underscore.
INSTANTIATE_TEST_SUITE_P(Answers, DialogAnswerTest, ::testing::ValuesIn(answerCases()), caseName);

class FatalStopTest : public ::testing::TestWithParam<JobCase> {};

TEST_P(FatalStopTest, StopsWithItsMessageAndStatus2) {
    checkJob(GetParam());
}

// The echo record of the size is written before the checks, so that a replay
// stops in the same way.
TEST_P(FatalStopTest, ACopyOfTheEchoFileStopsTheSameWay) {
    checkReplay(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Checks, FatalStopTest, ::testing::ValuesIn(fatalCases()), caseName);

// The whole console of a stop in the dialog, written out: the prompts run
// together on one line, the message starts after the open prompt.
TEST(FatalStopDetailTest, ConsoleOfTheColumnsStopInFull) {
    const Outcome o = runProgram({lines({"Fatal", "0", "f.lst", "3 25"}), {}, {}});
    std::string expected;
    // Drops the carriage-control character of each record without going through ConsoleModel. The
    // min() lets empty records pass, where substr(1) would throw.
    for (const std::string& r : banner())
        expected += (expected.empty() ? "" : CRLF) + r.substr(std::min<std::size_t>(1, r.size()));
    // The title prompt starts a record and loses its leading blank; the later prompts and the
    // message continue an open line and keep theirs.
    expected += CRLF + "Enter title of job - " + PROMPT_SOURCE + PROMPT_LISTING + PROMPT_SIZE +
                " FATAL ERROR: End of Execution" + CRLF +
                "Your distribution has  25 categories, but the program only cateres for 20" + CRLF +
                "If this is not an input error, please contact the author to adapt the program" +
                CRLF + "Please send e-mail to: " + settings::MAINTAINER_EMAIL + CRLF + CRLF + CRLF +
                TOO_MANY_STOP + CRLF + CRLF;
    expectBytes("console", expected, o.console);
    EXPECT_EQ(FATAL_STATUS, o.status);
}

// Frequencies that add up to 0 cannot be turned into proportions: a fatal
// stop after the distribution's echo, before any row is read.
TEST(FatalStopDetailTest, FrequenciesAddingToZero) {
    const std::string former = "   1    2.00 former results\r\n";
    Outcome o = runProgram({lines({"Zero", "0", "z.lst", "1 3", "0", "", "0 0 0", "1 2 3"}),
                            {},
                            {{"PELTOVAR.RES", former}}});
    EXPECT_EQ(FATAL_STATUS, o.status);
    EXPECT_EQ("", o.errors);
    EXPECT_EQ(former, o.files["PELTOVAR.RES"]);
    const std::string echo = o.files["PELTECHO.FIL"];
    const std::string last = fileBytes(listReals(copies("0.000000000000000E+000", 3)));
    // Without this check a short echo file would make the unsigned subtraction below wrap around.
    ASSERT_GE(echo.size(), last.size());
    // The echo must end with the three zeros, which shows that the row 1 2 3 was not echoed after
    // them.
    expectBytes("end of the echo file", last, echo.substr(echo.size() - last.size()));
    EXPECT_EQ(std::string::npos, o.console.find(NORMAL_STOP));
    EXPECT_EQ(std::string::npos, o.console.find("Supply   1 rows"));
}

}  // namespace
}  // namespace peltovar::e2e
