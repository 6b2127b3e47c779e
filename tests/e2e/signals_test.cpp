// End-to-end interrupted runs: SIGINT, SIGTERM and SIGHUP while the program
// waits for an answer end the run in order, with every file written out.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char SCRATCH_KIND[] = "signals";

// Waits until the program sleeps in its read: the prompt has been seen, so
// the next sleep is the read that waits for the answer.
void waitUntilBlocked(pid_t pid) {
    auto deadline = Clock::now() + std::chrono::seconds(5);
    std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
    while (Clock::now() < deadline) {
        std::optional<std::string> stat = readFile(statPath);
        if (!stat) break;
        std::size_t paren = stat->rfind(')');
        if (paren != std::string::npos && paren + 2 < stat->size() && (*stat)[paren + 2] == 'S')
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

const std::string INTERRUPTED = report("F6424: READ(CON)", "run interrupted by a signal");

const std::string DIALOG_ANSWERS = "Signal job\n0\nout.lst\n";
const std::string DIALOG_ECHO =
    textRecord("Signal job") + integerRecord({0}) + textRecord("out.lst");
const std::string JOB_ANSWERS = DIALOG_ANSWERS + "2 3\n0\n\n1 1 2\n10 20 30\n";
const std::string ROWS_PROMPT = " Row   2" + CRLF + " ";
const std::string DISTRIBUTION_ECHO = fileBytes({blanks(8) + "1.000000000000000" + blanks(8) +
                                                "1.000000000000000" + blanks(8) +
                                                "2.000000000000000"});
const std::string ROW_ONE_ECHO = integerRecord({10, 20, 30});
const std::string JOB_ECHO = DIALOG_ECHO + integerRecord({2, 3}) + integerRecord({0}) +
                             textRecord("", 40) + DISTRIBUTION_ECHO + ROW_ONE_ECHO;

// The listing of the whole job cut after the last record written before the
// table is read: the line with the sum of the probabilities.
std::string listingBeforeTheTable() {
    ScratchDir dir(SCRATCH_KIND);
    const RunResult result = runProgram(dir.path(), JOB_ANSWERS + "5 5 5\n");
    EXPECT_EQ(0, result.exitStatus) << visible(result.err);
    std::string listing = maskDateLine(fileText(dir / "out.lst"));
    std::size_t sum = listing.find(" The sum of the probabilities is");
    if (sum == std::string::npos) return "(no sum line in the full listing)";
    return listing.substr(0, listing.find(CRLF, sum) + 2);
}

struct SignalCase {
    const char* name;
    int signalNumber;
};

const SignalCase SIGNALS[] = {
    {"SIGINT", SIGINT},
    {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP},
};

// Types the answers and, once the program waits in the read that follows the
// prompt, sends the signal with standard input still open. Expects the run to
// end in order with the report of the interruption; false when the prompt
// does not come.
bool interruptAtPrompt(const ScratchDir& dir, const std::string& answers,
                       const std::string& prompt, int signalNumber) {
    Process run(dir.path());
    run.type(answers);
    if (!run.waitFor(prompt)) {
        ADD_FAILURE() << "no prompt [" << visible(prompt) << "]: " << visible(run.output());
        return false;
    }
    waitUntilBlocked(run.pid());
    run.signal(signalNumber);
    const RunResult result = run.awaitEnd();
    expectEnd(result, 128 + signalNumber, INTERRUPTED);
    // The prompt's line, left open, is ended when the console is closed.
    EXPECT_TRUE(result.out.ends_with(prompt + CRLF)) << visible(result.out);
    return true;
}

TEST(InterruptTest, SignalDuringTheDialogEndsTheRunWithTheAnswersSoFar) {
    const std::string prompt = "Enter number of rows and columns           - ";
    for (const SignalCase& c : SIGNALS) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        ASSERT_TRUE(interruptAtPrompt(dir, DIALOG_ANSWERS, prompt, c.signalNumber));
        EXPECT_BYTES(DIALOG_ECHO, fileText(dir / "PELTECHO.FIL"));
        EXPECT_BYTES("", fileText(dir / "out.lst"));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
    }
}

TEST(InterruptTest, SignalWhileRowsAreTypedEndsTheRunWithTheListingWrittenOut) {
    const std::string expectedListing = listingBeforeTheTable();
    for (const SignalCase& c : SIGNALS) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        ASSERT_TRUE(interruptAtPrompt(dir, JOB_ANSWERS, ROWS_PROMPT, c.signalNumber));
        EXPECT_BYTES(JOB_ECHO, fileText(dir / "PELTECHO.FIL"));
        // The listing's last block, short of 1,024 bytes, reaches the disk at the close.
        EXPECT_BYTES(expectedListing, maskDateLine(fileText(dir / "out.lst")));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
    }
}

// Waits until the program has used `ticks` clock ticks of processor time:
// with its input all there, it is then past the table and in its draws.
void waitForProcessorTime(pid_t pid, long ticks) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        std::optional<std::string> stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        if (!stat) return;
        // utime is the 14th field; the 2nd, the name in parentheses, may hold blanks.
        std::size_t at = stat->rfind(')');
        for (int field = 2; field < 14 && at != std::string::npos; ++field)
            at = stat->find(' ', at + 1);
        if (at == std::string::npos) return;
        if (std::atol(stat->c_str() + at + 1) >= ticks) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(InterruptTest, SignalDuringTheDrawsOfSimulateEndsTheRunWithTheCsvFileAsItWas) {
    const std::string before = "a file of the user's\r\n";
    for (const SignalCase& c : SIGNALS) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        writeFile(dir / "rows.csv", before);
        // Ten million tables for each row: many seconds of draws.
        Process run(dir.path(), {.console = Console::inputFile,
                                 .inputFile = JOB_ANSWERS + "50 50 50\n",
                                 .arguments = {"--csv", "rows.csv", "--simulate", "10000000"}});
        waitForProcessorTime(run.pid(), 20);
        run.signal(c.signalNumber);
        const RunResult result = run.awaitEnd();
        EXPECT_FALSE(result.timedOut);
        expectEnd(result, 128 + c.signalNumber,
                  report("F6424: WRITE(rows.csv)", "run interrupted by a signal"));
        EXPECT_BYTES(before, fileText(dir / "rows.csv"));
        // Every row was tested and has its results record.
        EXPECT_EQ(2u * 74u, fileText(dir / "PELTOVAR.RES").size());
    }
}

}  // namespace
}  // namespace peltovar::testing
