// End-to-end faults of files and streams: a full device, openings the system
// refuses, a console whose output is lost, and very large data files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/test_support.h"

namespace peltovar::e2e {
namespace {

namespace fs = std::filesystem;
using peltovar::testing::firstDifference;
using peltovar::testing::visible;

const std::string CRLF = "\r\n";
// A run may take this long: the large-input runs read 30 MB.
constexpr auto RUN_LIMIT = std::chrono::seconds(60);
constexpr char SCRATCH_KIND[] = "faults";

ChildOutcome runJob(const fs::path& dir, const std::string& input,
                    Console console = Console::pipes) {
    return runTyped(dir, input, {.console = console, .runLimit = RUN_LIMIT});
}

void expectErrorEnd(const ChildOutcome& outcome, const std::string& expectedErr) {
    expectRunEnd(outcome, 1, expectedErr);
}

// A 2 by 3 job typed at the keyboard, its listing named by the caller.
std::string keyboardJob(const std::string& listing) {
    return "Fault job\n0\n" + listing + "\n2 3\n0\n\n1 1 2\n10 20 30\n5 5 5\n";
}

// The echo records of that job's dialog, up to the data format.
std::string keyboardJobDialogEcho(const std::string& listing) {
    return textRecord("Fault job") + integerRecord({0}) + textRecord(listing) +
           integerRecord({2, 3}) + integerRecord({0}) + textRecord("", 40);
}

// ---------------------------------------------------------------------------
// A listing on a device that is full.

struct FullDeviceCase {
    const char* name;
    std::string input;
    std::string expectedErr;
    std::string expectedEcho;
    std::string expectedOut;  // a text standard output holds, "" for no check
};

TEST(FileFaultTest, ListingOnAFullDeviceFailsAtTheWriteThatMeetsTheFullDisk) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this machine has no /dev/full";
    const std::string tooManyStop =
        "FATAL ERROR: End of Execution; More categories (columns) than  can be accommodated.";
    const FullDeviceCase cases[] = {
        // The listing's head fills its first 1,024-byte block after the dialog has
        // ended, so the echo file holds every dialog answer and no distribution.
        {"the listing head fills the first block", keyboardJob("/dev/full"),
         report("F6422: WRITE(/dev/full)", "no space left on device"),
         keyboardJobDialogEcho("/dev/full"), ""},
        // A fatal stop leaves less than one block in the listing: it reaches the
        // device only when the units are closed.
        {"a fatal stop leaves less than a block",
         "Fault job\n0\n/dev/full\n2 21\n",
         report("F6422: CLOSE(/dev/full)", "no space left on device"),
         textRecord("Fault job") + integerRecord({0}) + textRecord("/dev/full") +
             integerRecord({2, 21}),
         tooManyStop + CRLF},
    };
    for (const FullDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        ChildOutcome outcome = runJob(dir.path(), c.input);
        expectErrorEnd(outcome, c.expectedErr);
        expectFileBytes(c.expectedEcho, dir / "PELTECHO.FIL");
        expectFileBytes("", dir / "PELTOVAR.RES");
        if (!c.expectedOut.empty()) {
            EXPECT_NE(std::string::npos, outcome.out.find(c.expectedOut))
                << visible(outcome.out);
        }
    }
}

// ---------------------------------------------------------------------------
// Openings that the system refuses.

struct OpeningCase {
    const char* name;
    std::string input;
    std::string expectedErr;
    std::string expectedEcho;
};

void runOpeningCases(const ScratchDir& dir, const std::vector<OpeningCase>& cases) {
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "PELTECHO.FIL");
        fs::remove(dir / "PELTOVAR.RES");
        ChildOutcome outcome = runJob(dir.path(), c.input);
        expectErrorEnd(outcome, c.expectedErr);
        expectFileBytes(c.expectedEcho, dir / "PELTECHO.FIL");
        expectFileBytes("", dir / "PELTOVAR.RES");
        EXPECT_FALSE(fs::exists(dir / "out.lst")) << "nothing is opened after a failed opening";
    }
}

TEST(FileFaultTest, OpeningADirectoryOrAMissingFileReportsTheNameWithoutBlanks) {
    ScratchDir dir(SCRATCH_KIND);
    fs::create_directory(dir / "somedir");
    const std::string head = "Fault job\n";
    runOpeningCases(dir, {
        {"listing named by a directory", head + "0\n  somedir  \n2 3\n",
         report("F6414: OPEN(somedir)", "access not allowed"),
         textRecord("Fault job") + integerRecord({0}) + textRecord("  somedir  ")},
        {"data file named by a directory", head + "1\n somedir \nout.lst\n2 3\n",
         report("F6414: OPEN(somedir)", "access not allowed"),
         textRecord("Fault job") + integerRecord({1}) + textRecord(" somedir ")},
        {"data file that does not exist", head + "1\n Absent.Dat\nout.lst\n2 3\n",
         report("F6416: OPEN(Absent.Dat)", "file not found"),
         textRecord("Fault job") + integerRecord({1}) + textRecord(" Absent.Dat")},
        {"data file in a directory that does not exist", head + "1\nnodir/rows.dat\nout.lst\n",
         report("F6416: OPEN(nodir/rows.dat)", "file not found"),
         textRecord("Fault job") + integerRecord({1}) + textRecord("nodir/rows.dat")},
        {"listing in a directory that does not exist", head + "0\nnodir/out.lst \n2 3\n",
         report("F6416: OPEN(nodir/out.lst)", "file not found"),
         textRecord("Fault job") + integerRecord({0}) + textRecord("nodir/out.lst ")},
    });
}

TEST(FileFaultTest, OpeningRefusedByPermissionsIsAccessNotAllowed) {
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: file permissions do not refuse an opening, so the "
                        "unreadable data file and the unwritable directory cannot be tested";
    ScratchDir dir(SCRATCH_KIND);
    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    { std::ofstream(dir / "secret.dat") << "1 2 3\n"; }
    fs::permissions(dir / "secret.dat", fs::perms::none);
    const std::string head = "Fault job\n";
    runOpeningCases(dir, {
        {"listing in a directory without write permission", head + "0\n ro/out.lst\n2 3\n",
         report("F6414: OPEN(ro/out.lst)", "access not allowed"),
         textRecord("Fault job") + integerRecord({0}) + textRecord(" ro/out.lst")},
        {"data file without read permission", head + "1\nsecret.dat  \nout.lst\n2 3\n",
         report("F6414: OPEN(secret.dat)", "access not allowed"),
         textRecord("Fault job") + integerRecord({1}) + textRecord("secret.dat  ")},
    });
    fs::permissions(dir / "secret.dat", fs::perms::owner_read | fs::perms::owner_write);
}

// ---------------------------------------------------------------------------
// A console whose output is lost: the run goes on without it, completes every
// file as a run whose console is read to the end does, and reports the loss
// when it ends.

const std::string CONSOLE_LOST =
    report("F6423: WRITE(CON)", "console output lost (standard output closed or broken pipe)");

struct LostOutputCase {
    const char* name;
    Console console;
};

const LostOutputCase LOST_FROM_THE_START[] = {
    {"standard output closed", Console::outputClosed},
    {"standard output a pipe without reader", Console::outputWithoutReader},
};

// The echo file, the listing (its date and time masked) and the results file.
struct JobFiles {
    std::string echo, listing, results;
};

JobFiles filesIn(const ScratchDir& dir) {
    std::string listing = fileContents(dir / "out.lst").value_or("(no listing)");
    const std::size_t date = std::min(listing.find("Date: "), listing.size());
    for (std::size_t i = date; i < listing.size() && listing[i] != '\r'; ++i)
        if (listing[i] >= '0' && listing[i] <= '9') listing[i] = '#';
    return {fileContents(dir / "PELTECHO.FIL").value_or("(no echo file)"), listing,
            fileContents(dir / "PELTOVAR.RES").value_or("(no results file)")};
}

void expectSameFiles(const JobFiles& expected, const JobFiles& actual) {
    EXPECT_EQ(expected.echo, actual.echo) << firstDifference(expected.echo, actual.echo);
    EXPECT_EQ(expected.listing, actual.listing)
        << firstDifference(expected.listing, actual.listing);
    EXPECT_EQ(expected.results, actual.results)
        << firstDifference(expected.results, actual.results);
}

// The run of the answers with its console read to the end.
struct ReadConsoleRun {
    ChildOutcome outcome;
    JobFiles files;
};

ReadConsoleRun withTheConsoleRead(const std::string& input) {
    ScratchDir dir(SCRATCH_KIND);
    ChildOutcome outcome = runJob(dir.path(), input);
    return {outcome, filesIn(dir)};
}

TEST(ConsoleLossTest, OutputLostFromTheStartStillCompletesEveryFile) {
    const ReadConsoleRun read = withTheConsoleRead(keyboardJob("out.lst"));
    ASSERT_EQ(0, read.outcome.exitStatus) << visible(read.outcome.err);
    for (const LostOutputCase& c : LOST_FROM_THE_START) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        ChildOutcome outcome = runJob(dir.path(), keyboardJob("out.lst"), c.console);
        expectErrorEnd(outcome, CONSOLE_LOST);
        expectSameFiles(read.files, filesIn(dir));
    }
}

TEST(ConsoleLossTest, AFatalStopOrAnEarlierErrorKeepsItsStatusAndAddsTheReport) {
    const struct {
        const char* name;
        std::string input;
        int exitStatus;
    } cases[] = {
        {"too many columns", "Fault job\n0\nout.lst\n2 21\n", 2},
        {"a row that is not a number", "Fault job\n0\nout.lst\n2 3\n0\n\n1 1 2\n10 x 30\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadConsoleRun read = withTheConsoleRead(c.input);
        ASSERT_EQ(c.exitStatus, read.outcome.exitStatus) << visible(read.outcome.err);
        ScratchDir dir(SCRATCH_KIND);
        ChildOutcome outcome = runJob(dir.path(), c.input, Console::outputClosed);
        expectRunEnd(outcome, c.exitStatus, read.outcome.err + CONSOLE_LOST);
        expectSameFiles(read.files, filesIn(dir));
    }
}

TEST(ConsoleLossTest, ReaderGoneDuringTheDialogStillCompletesEveryFile) {
    const std::string answers = "Lost console\n0\n";
    const std::string rest = "out.lst\n2 3\n0\n\n1 1 2\n10 20 30\n5 5 5\n";
    const ReadConsoleRun read = withTheConsoleRead(answers + rest);
    ASSERT_EQ(0, read.outcome.exitStatus) << visible(read.outcome.err);
    ScratchDir dir(SCRATCH_KIND);
    ChildProcess run(dir.path(), {.runLimit = RUN_LIMIT});
    ASSERT_TRUE(run.waitForOutput("Enter title of job - ")) << visible(run.output());
    run.type(answers);
    ASSERT_TRUE(run.waitForOutput("Enter name of output file                  - "))
        << visible(run.output());
    // The listing's name is read and the listing opened; the next prompt meets
    // the broken pipe, and the run goes on to its end.
    run.closeOutputReader();
    run.type(rest);
    ChildOutcome outcome = run.finish();
    expectErrorEnd(outcome, CONSOLE_LOST);
    expectSameFiles(read.files, filesIn(dir));
}

// ---------------------------------------------------------------------------
// Very large data files are read in constant memory.

// The huge file may cost at most this much more resident memory than a small
// one of the same kind (the sanitizer build's own overhead is in both).
constexpr long RSS_GROWTH_LIMIT_KB = 8 * 1024;
constexpr std::size_t BIG_FILE_BYTES = 30'000'000;
constexpr std::size_t SMALL_FILE_BYTES = 30'000;

void writeRepeated(const fs::path& path, const std::string& piece, std::size_t total,
                   const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() < 65536) block += piece;
    std::size_t written = 0;
    while (written + block.size() <= total) {
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
        written += block.size();
    }
    for (; written + piece.size() <= total; written += piece.size()) out << piece;
    out << tail;
}

TEST(LargeInputTest, HugeDataFilesEndWithTheirErrorInConstantMemory) {
    const struct {
        const char* name;
        const char* fileName;
        std::string piece;
        std::string tail;
        std::string expectedErr;
    } cases[] = {
        // Free format passes over lines without a value until the data end.
        {"30 MB of blank lines", "blank.dat", "\r\n", "",
         report("F6501: READ(blank.dat)", "end of file encountered")},
        {"one line of 30 MB of digits", "digits.dat", "1234567890", "\r\n",
         report("F6101: READ(digits.dat)", "invalid INTEGER")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long rssKb[2] = {0, 0};
        for (std::size_t size : {SMALL_FILE_BYTES, BIG_FILE_BYTES}) {
            ScratchDir dir(SCRATCH_KIND);
            writeRepeated(dir / c.fileName, c.piece, size, c.tail);
            ChildOutcome outcome =
                runJob(dir.path(),
                       std::string("Large job\n1\n") + c.fileName + "\nout.lst\n2 3\n0\n\n1 1 2\n");
            expectErrorEnd(outcome, c.expectedErr);
            expectFileBytes("", dir / "PELTOVAR.RES");
            rssKb[size == BIG_FILE_BYTES] = outcome.maxRssKb;
        }
        EXPECT_LT(rssKb[1] - rssKb[0], RSS_GROWTH_LIMIT_KB) << "peak resident set growth in KB";
    }
}

}  // namespace
}  // namespace peltovar::e2e
