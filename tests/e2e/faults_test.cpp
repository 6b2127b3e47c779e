// Faults that need the real system: a full device, names that the file system
// refuses (a directory, a directory that does not exist), a console whose
// output is lost, and very large data files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

// A run may take this long: the large-input runs read 30 MB.
constexpr auto RUN_LIMIT = std::chrono::seconds(60);
constexpr char SCRATCH_KIND[] = "faults";

RunResult runFault(const fs::path& dir, const std::string& input,
                   Console console = Console::pipes) {
    return runProgram(dir, input, {.console = console, .limit = RUN_LIMIT});
}

// A 2 by 3 job typed at the keyboard, its listing named by the caller.
std::string keyboardJob(const std::string& listing) {
    return typedLines({"Fault job", "0", listing, "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
}

// ---------------------------------------------------------------------------
// A listing on a device that is full.

TEST(FileFaultTest, ListingOnAFullDeviceFailsAtTheWriteThatMeetsTheFullDisk) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this machine has no /dev/full";
    const struct {
        const char* name;
        std::string input;
        std::string expectedErr;
        std::string expectedEcho;
        std::string expectedOut;  // a text standard output holds, "" for no check
    } cases[] = {
        // The listing's head fills its first 1,024-byte block after the dialog has
        // ended, so the echo file holds every dialog answer and no distribution.
        {"the listing head fills the first block", keyboardJob("/dev/full"),
         report("F6422: WRITE(/dev/full)", "no space left on device"),
         textRecord("Fault job") + integerRecord({0}) + textRecord("/dev/full") +
             integerRecord({2, 3}) + integerRecord({0}) + textRecord("", 40),
         ""},
        // A fatal stop leaves less than one block in the listing: it reaches the
        // device only when the units are closed.
        {"a fatal stop leaves less than a block", typedLines({"Fault job", "0", "/dev/full", "2 21"}),
         report("F6422: CLOSE(/dev/full)", "no space left on device"),
         textRecord("Fault job") + integerRecord({0}) + textRecord("/dev/full") +
             integerRecord({2, 21}),
         "FATAL ERROR: End of Execution; More categories (columns) than  can be accommodated.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        const RunResult result = runFault(dir.path(), c.input);
        expectEnd(result, 1, c.expectedErr);
        EXPECT_BYTES(c.expectedEcho, fileText(dir / "PELTECHO.FIL"));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
        if (!c.expectedOut.empty()) {
            EXPECT_NE(std::string::npos, result.out.find(c.expectedOut)) << visible(result.out);
        }
    }
}

// ---------------------------------------------------------------------------
// Names that the file system refuses.

TEST(FileFaultTest, ADirectoryOrAMissingDirectoryInTheNameFailsTheOpening) {
    ScratchDir dir(SCRATCH_KIND);
    fs::create_directory(dir / "somedir");
    const struct {
        const char* name;
        std::vector<std::string> answers;
        std::string expectedErr;
    } cases[] = {
        {"listing named by a directory", {"Fault job", "0", "  somedir  ", "2 3"},
         report("F6414: OPEN(somedir)", "access not allowed")},
        {"data file named by a directory", {"Fault job", "1", " somedir ", "out.lst", "2 3"},
         report("F6414: OPEN(somedir)", "access not allowed")},
        {"data file in a directory that does not exist", {"Fault job", "1", "nodir/rows.dat", "out.lst"},
         report("F6416: OPEN(nodir/rows.dat)", "file not found")},
        {"listing in a directory that does not exist", {"Fault job", "0", "nodir/out.lst ", "2 3"},
         report("F6416: OPEN(nodir/out.lst)", "file not found")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "PELTECHO.FIL");
        fs::remove(dir / "PELTOVAR.RES");
        const RunResult result = runFault(dir.path(), typedLines(c.answers));
        expectEnd(result, 1, c.expectedErr);
        // The echo holds every answer up to the name that failed.
        std::string echo = textRecord(c.answers[0]) + integerRecord({std::stoll(c.answers[1])});
        echo += textRecord(c.answers[2]);
        EXPECT_BYTES(echo, fileText(dir / "PELTECHO.FIL"));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
        EXPECT_FALSE(fs::exists(dir / "out.lst")) << "nothing is opened after a failed opening";
    }
}

// ---------------------------------------------------------------------------
// A console whose output is lost: the run goes on without it, completes every
// file as a run whose console is read to the end does, and reports the loss
// when it ends.

const std::string CONSOLE_LOST =
    report("F6423: WRITE(CON)", "console output lost (standard output closed or broken pipe)");

// The echo file, the listing (its date and time masked) and the results file.
struct JobFiles {
    std::string echo, listing, results;
};

JobFiles filesIn(const ScratchDir& dir) {
    return {fileText(dir / "PELTECHO.FIL"), maskDateLine(fileText(dir / "out.lst")),
            fileText(dir / "PELTOVAR.RES")};
}

void expectSameFiles(const JobFiles& expected, const JobFiles& actual) {
    EXPECT_BYTES(expected.echo, actual.echo);
    EXPECT_BYTES(expected.listing, actual.listing);
    EXPECT_BYTES(expected.results, actual.results);
}

// The run of the answers with its console read to the end.
struct ReadConsoleRun {
    RunResult result;
    JobFiles files;
};

ReadConsoleRun withTheConsoleRead(const std::string& input) {
    ScratchDir dir(SCRATCH_KIND);
    RunResult result = runFault(dir.path(), input);
    return {result, filesIn(dir)};
}

TEST(ConsoleLossTest, OutputLostFromTheStartStillCompletesEveryFile) {
    const ReadConsoleRun read = withTheConsoleRead(keyboardJob("out.lst"));
    ASSERT_EQ(0, read.result.exitStatus) << visible(read.result.err);
    const struct {
        const char* name;
        Console console;
    } cases[] = {
        {"standard output closed", Console::outputClosed},
        {"standard output a pipe without reader", Console::outputWithoutReader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        // The warnings of the run's end come before the report.
        expectEnd(runFault(dir.path(), keyboardJob("out.lst"), c.console), 1,
                  read.result.err + CONSOLE_LOST);
        expectSameFiles(read.files, filesIn(dir));
    }
}

TEST(ConsoleLossTest, AFatalStopOrAnEarlierErrorKeepsItsStatusAndAddsTheReport) {
    const struct {
        const char* name;
        std::string input;
        int exitStatus;
    } cases[] = {
        {"too many columns", typedLines({"Fault job", "0", "out.lst", "2 21"}), 2},
        {"a row that is not a number",
         typedLines({"Fault job", "0", "out.lst", "2 3", "0", "", "1 1 2", "10 x 30"}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadConsoleRun read = withTheConsoleRead(c.input);
        ASSERT_EQ(c.exitStatus, read.result.exitStatus) << visible(read.result.err);
        ScratchDir dir(SCRATCH_KIND);
        expectEnd(runFault(dir.path(), c.input, Console::outputClosed), c.exitStatus,
                  read.result.err + CONSOLE_LOST);
        expectSameFiles(read.files, filesIn(dir));
    }
}

TEST(ConsoleLossTest, ReaderGoneDuringTheDialogStillCompletesEveryFile) {
    const std::string answers = typedLines({"Lost console", "0"});
    const std::string rest = typedLines({"out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"});
    const ReadConsoleRun read = withTheConsoleRead(answers + rest);
    ASSERT_EQ(0, read.result.exitStatus) << visible(read.result.err);
    ScratchDir dir(SCRATCH_KIND);
    Process run(dir.path(), {.limit = RUN_LIMIT});
    ASSERT_TRUE(run.waitFor("Enter title of job - ")) << visible(run.output());
    run.type(answers);
    ASSERT_TRUE(run.waitFor("Enter name of output file                  - "))
        << visible(run.output());
    // The listing's name is read and the listing opened; the next prompt meets
    // the broken pipe, and the run goes on to its end.
    run.closeOutputReader();
    run.type(rest);
    expectEnd(run.finish(), 1, read.result.err + CONSOLE_LOST);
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
    const std::string block = repeated(piece, 65536 / piece.size() + 1);
    std::size_t written = 0;
    for (; written + block.size() <= total; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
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
            const RunResult result = runFault(
                dir.path(), typedLines({"Large job", "1", c.fileName, "out.lst", "2 3", "0", "", "1 1 2"}));
            expectEnd(result, 1, c.expectedErr);
            EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
            rssKb[size == BIG_FILE_BYTES] = result.maxRssKb;
        }
        EXPECT_LT(rssKb[1] - rssKb[0], RSS_GROWTH_LIMIT_KB) << "peak resident set growth in KB";
    }
}

}  // namespace
}  // namespace peltovar::testing
