// Whole jobs run in memory: the distribution step (after the values are read,
// the check's message goes to the console and then to the listing, and the
// run either goes on to print the distribution or stops), openings that the
// system refuses, and the largest table that fits the working storage.
#include "control/run_job.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/memory_platform.h"
#include "tests/report/report_harness.h"

using namespace peltovar;
using namespace peltovar::testing;

namespace {

const std::vector<std::string> WARNING_RECORDS = {
    "",
    " WARNING:",
    " The probabilities supplied do not form a proper probability distribution,",
    " because they do not add to 1.00 within a tolerance of .01",
    " However, the difference is small enough so that this might",
    " be due to insufficient decimals of the input. Please check.",
    " The difference with 1.00 is   .030",
};
const std::vector<std::string> FATAL_RECORDS = {
    "",
    " FATAL ERROR: End of Execution",
    " The probabilities supplied do not form a proper probability distribution,",
    " because they do not add to 1.00 within a tolerance of .05",
    " The difference with 1.00 is   .050",
};
const std::vector<std::string> ZERO_RECORDS = {
    "",
    " FATAL ERROR: End of Execution",
    " The frequencies supplied add up to zero, so they do not form a",
    " distribution",
};
// The first records the job writes after the distribution's check when it goes on.
const std::vector<std::string> DISTRIBUTION_HEAD = {"",
                                                    " The comparison probability distribution is:"};
const char DISTRIBUTION_STOP_TEXT[] = " End of Execution, because error in input distribution";
const char FORMER_RESULTS[] = "   1    2.00 former results\r\n";

// Records as a console shows them after a record whose line is still open:
// each begins a new line, and its first character is carriage control.
std::string shownOnConsole(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) out += "\r\n" + (r.empty() ? r : r.substr(1));
    return out;
}

// What follows the first occurrence of `marker` in `bytes` ("" without one).
std::string after(const std::string& bytes, const std::string& marker) {
    const std::size_t at = bytes.find(marker);
    return at == std::string::npos ? std::string() : bytes.substr(at + marker.size());
}

struct DistributionCase {
    const char* what;
    const char* kind;
    const char* values;
    std::vector<std::string> message;  // listing form; empty for none
    bool stops;
};

TEST(ControlRunJob, DistributionCheckGoesOnOrStops) {
    const DistributionCase cases[] = {
        {"probabilities within .01", "1", ".25 .25 .5", {}, false},
        {"frequencies", "0", "1 1 2", {}, false},
        {"probabilities off by .03", "1", ".3 .3 .37", WARNING_RECORDS, false},
        {"probabilities off by .05, kind 2", "2", ".5 .45 0", FATAL_RECORDS, true},
        {"frequencies adding up to 0", "0", "0 0 0", ZERO_RECORDS, true},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPlatform platform;
        platform.standardInput = std::string("Job\n0\nOUT.LST\n1 3\n") + c.kind + "\n\n" +
                                 c.values + "\n1 2 3\n";
        platform.files[platform.fullPath("PELTOVAR.RES")] = FORMER_RESULTS;
        const int status = runJob(platform);

        // On the console the check follows the prompt for the values; in the
        // listing it follows the note on the echo file.
        const std::string prompt =
            std::string(" numbers)") + (std::string(c.kind) == "0" ? " in free format" : "");
        const std::string console = after(platform.standardOutput, prompt);
        const std::string listing =
            after(platform.file("OUT.LST"), "Usage: PELTOVAR <DATANAME.SET\r\n\r\n");
        const std::string results = platform.file("PELTOVAR.RES");
        if (c.stops) {
            EXPECT_EQ(status, 2);
            EXPECT_BYTES(shownOnConsole(c.message) + "\r\n" + DISTRIBUTION_STOP_TEXT + "\r\n\r\n",
                         console);
            EXPECT_BYTES(fileBytes(c.message), listing);
            EXPECT_BYTES(std::string(FORMER_RESULTS), results) << "no row is tested";
        } else {
            EXPECT_EQ(status, 0);
            const std::string consoleStart = shownOnConsole(joined(c.message, DISTRIBUTION_HEAD));
            const std::string listingStart = fileBytes(joined(c.message, DISTRIBUTION_HEAD));
            EXPECT_BYTES(consoleStart, console.substr(0, consoleStart.size()));
            EXPECT_BYTES(listingStart, listing.substr(0, listingStart.size()));
            EXPECT_NE(results, FORMER_RESULTS) << "the row is tested";
        }
    }
}

TEST(ControlRunJob, AFileThatRefusesEveryOpeningIsAccessNotAllowed) {
    const struct {
        const char* name;
        std::vector<std::string> answers;
        const char* lockedPath;
        std::string expectedErr;
    } cases[] = {
        {"data file without read permission", {"Fault job", "1", "secret.dat  ", "out.lst", "2 3"},
         "/work/secret.dat", report("F6414: OPEN(secret.dat)", "access not allowed")},
        {"listing in a directory without write permission", {"Fault job", "0", " ro/out.lst", "2 3"},
         "/work/ro/out.lst", report("F6414: OPEN(ro/out.lst)", "access not allowed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPlatform platform;
        platform.standardInput = typedLines(c.answers);
        platform.lockedFiles = {c.lockedPath};
        EXPECT_EQ(1, runJob(platform));
        EXPECT_BYTES(c.expectedErr, platform.standardError);
        // The echo holds every answer up to the name that failed; nothing is
        // opened after it.
        std::string echo = textRecord(c.answers[0]) + integerRecord({std::stoll(c.answers[1])});
        echo += textRecord(c.answers[2]);
        EXPECT_BYTES(echo, platform.file("PELTECHO.FIL"));
        EXPECT_BYTES("", platform.file("PELTOVAR.RES"));
        EXPECT_EQ(0u, platform.files.count("/work/out.lst"));
    }
}

// The CSV file of --csv is opened as the first row is about to be written,
// The CSV file of --csv is opened once the last row has been tested, as a
// unit of its own: a file that refuses every opening ends the run with the
// report of the opening. Every row is reported and has its results record,
// the closing lines are not written, and no file holds a CSV line; the data
// file is as it was.
TEST(ControlRunJob, ACsvFileThatCannotBeOpenedEndsTheRunAfterTheLastRow) {
    const std::string table = "1 2 3\r\n4 5 6\r\n";
    MemoryPlatform platform;
    platform.standardInput =
        typedLines({"Csv job", "1", "table.dat", "out.lst", "2 3", "0", "", "1 1 2"});
    platform.files["/work/table.dat"] = table;
    platform.files["/work/PELTOVAR.RES"] = FORMER_RESULTS;
    platform.lockedFiles = {"/work/ro/rows.csv"};
    platform.arguments = {"--csv", "ro/rows.csv"};
    EXPECT_EQ(1, runJob(platform));
    EXPECT_BYTES(report("F6414: OPEN(ro/rows.csv)", "access not allowed"), platform.standardError);
    EXPECT_BYTES(table, platform.file("table.dat"));
    EXPECT_EQ(2u * 74u, platform.file("PELTOVAR.RES").size());
    for (const std::string& output : {platform.standardOutput, platform.file("out.lst")}) {
        EXPECT_NE(std::string::npos, output.find("X2 =      .33")) << visible(output);
        EXPECT_EQ(std::string::npos, output.find("SUCCESFUL END")) << visible(output);
    }
    for (const auto& [path, bytes] : platform.files)
        EXPECT_EQ(std::string::npos, bytes.find("row,total")) << path;
    EXPECT_EQ(0u, platform.files.count("/work/ro/rows.csv"));
}

// The CSV file's name is kept for it from the start of the run: a listing or
// a data file named as the CSV file, in any case or by its full path, is
// refused at its own opening (F6413), and the file is left as it was.
TEST(ControlRunJob, TheCsvFilesNameIsKeptForItFromTheStart) {
    const std::string alreadyConnected = "file already connected to a different unit";
    const std::string table = "1 2 3\r\n4 5 6\r\n";
    const struct {
        const char* csvName;
        std::string expectedErr;
        std::size_t answersEchoed;  // the answers up to the name refused
    } cases[] = {
        {"Out.Lst", report("F6413: OPEN(out.lst)", alreadyConnected), 4},
        {"TABLE.DAT", report("F6413: OPEN(table.dat)", alreadyConnected), 3},
        {"/work/table.dat", report("F6413: OPEN(table.dat)", alreadyConnected), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csvName);
        MemoryPlatform platform;
        platform.standardInput =
        typedLines({"Csv job", "1", "table.dat", "out.lst", "2 3", "0", "", "1 1 2"});
        platform.files["/work/table.dat"] = table;
        platform.files["/work/PELTOVAR.RES"] = FORMER_RESULTS;
        platform.arguments = {"--csv", c.csvName};
        EXPECT_EQ(1, runJob(platform));
        EXPECT_BYTES(c.expectedErr, platform.standardError);
        EXPECT_BYTES(table, platform.file("table.dat"));
        EXPECT_BYTES(std::string(FORMER_RESULTS), platform.file("PELTOVAR.RES"));
        std::string echo = textRecord("Csv job") + integerRecord({1}) + textRecord("table.dat");
        if (c.answersEchoed == 4) echo += textRecord("out.lst");
        EXPECT_BYTES(echo, platform.file("PELTECHO.FIL"));
        EXPECT_EQ(0u, platform.files.count("/work/out.lst"));
    }
}

// A CSV file named as a file every run writes is refused before the first
// prompt: one line on standard error, status 2, no file created.
TEST(ControlRunJob, ACsvFileNamedAsTheEchoOrResultsFileIsRefusedBeforeTheDialog) {
    for (const char* name : {"peltovar.res", "PELTECHO.FIL", "/work/Peltovar.Res"}) {
        SCOPED_TRACE(name);
        MemoryPlatform platform;
        platform.standardInput = typedLines({"Csv job", "0", "out.lst", "2 3"});
        platform.arguments = {"--csv", name};
        EXPECT_EQ(2, runJob(platform));
        const bool echo = std::string_view(name).ends_with(".FIL");
        EXPECT_BYTES("peltovar: cannot write the CSV file '" + std::string(name) + "': it is " +
                         (echo ? "the echo file PELTECHO.FIL" : "the results file PELTOVAR.RES") +
                         "\n",
                     platform.standardError);
        EXPECT_BYTES("", platform.standardOutput);
        EXPECT_TRUE(platform.files.empty());
    }
}

TEST(ControlRunJob, ATableOf16384CellsIsReadAndTested) {
    constexpr int ROWS = 4096;
    MemoryPlatform platform;
    platform.standardInput =
        typedLines({"Largest", "1", "big.dat", "big.lst", "4096 4", "1", "", ".25 .25 .25 .25"});
    platform.files["/work/big.dat"] = repeated("1 1 1 1\r\n", ROWS);
    ASSERT_EQ(0, runJob(platform)) << visible(platform.standardError);
    EXPECT_BYTES("peltovar: warning: the table has 4096 rows: row numbers from 1000 on show as *** "
                 "in the listing, on the console and in PELTOVAR.RES, as does the number of rows "
                 "in the job summary\r\n"
                 "peltovar: warning: 4096 rows have expected frequencies below 5, the first being "
                 "row 1: their chi-square p-values may be inaccurate (see --simulate)\r\n",
                 platform.standardError);

    // Each row: chi-square 0, four frequencies 1 and four residuals 0.
    auto rowNumber = [](int row) { return row < 1000 ? rightJustified(std::to_string(row), 3) : "***"; };
    std::string results;
    for (int row = 1; row <= ROWS; ++row) {
        results += ' ';
        results += rowNumber(row);
        results += "     .00";
        results += repeated("     1.000", 4);
        results += repeated("      .000", 4);
        results += CRLF;
    }
    EXPECT_BYTES(results, platform.file("PELTOVAR.RES"));

    // The last row line and the compact layout's closing rule, as the listing holds them.
    std::string lastRow = " *** \xB3\xB3X2 =      .00 \xB3\xB3";
    lastRow += repeated("    1", 4);
    lastRow += "       \xB3\xB3";
    lastRow += repeated("   .00 ", 4);
    lastRow += CRLF;
    std::string closingRule = " ";
    for (std::size_t width : {4, 14, 27}) {
        closingRule += repeated("\xC4", width);
        closingRule += "\xC1\xC1";
    }
    closingRule += repeated("\xC4", 32);
    closingRule += CRLF;
    const std::string& listing = platform.file("big.lst");
    EXPECT_NE(std::string::npos, listing.find(lastRow + closingRule))
        << "the listing's last row and closing rule";
    // On the console the row loses its first blank; the closing records follow.
    const std::string consoleEnd = lastRow.substr(1) + CRLF + CRLF + blanks(28) + "SUCCESFUL";
    EXPECT_NE(std::string::npos, platform.standardOutput.find(consoleEnd))
        << "the console's last row, then the closing records";
}

// The Monte Carlo p-values of --simulate come from the seed alone: the same
// seed gives the same CSV file, the default seed is 1, and another seed
// other draws; the other files do not change with them.
TEST(ControlRunJob, SimulatedPValuesFollowTheSeed) {
    const auto run = [](std::vector<std::string> options) {
        MemoryPlatform platform;
        platform.standardInput = typedLines(
            {"Seed job", "0", "out.lst", "3 3", "0", "", "1 1 2", "1 2 3", "4 1 0", "2 2 9"});
        platform.arguments = {"--csv", "rows.csv", "--simulate", "500"};
        platform.arguments.insert(platform.arguments.end(), options.begin(), options.end());
        EXPECT_EQ(0, runJob(platform)) << visible(platform.standardError);
        return std::vector<std::string>{platform.file("rows.csv"), platform.file("out.lst"),
                                        platform.file("PELTOVAR.RES")};
    };
    const std::vector<std::string> seven = run({"--seed", "7"});
    ASSERT_NE(std::string::npos, seven[0].find(",p_simulated\r\n"));
    EXPECT_EQ(seven, run({"--seed=7"}));
    EXPECT_EQ(run({}), run({"--seed", "1"}));
    const std::vector<std::string> eight = run({"--seed", "8"});
    EXPECT_NE(seven[0], eight[0]);
    EXPECT_EQ(maskDateLine(seven[1]), maskDateLine(eight[1]));
    EXPECT_EQ(seven[2], eight[2]);
}

}  // namespace
