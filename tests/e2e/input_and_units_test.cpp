// Record input and units where a job folder cannot show them: links that name
// another unit's file, pipes whose reads end anywhere, a long Ctrl-Z line read
// from a pipe, a console lost while the files are written, and a signal after
// the console is lost.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

constexpr auto RUN_LIMIT = std::chrono::seconds(60);
constexpr char SCRATCH_KIND[] = "units";

const std::string CONSOLE_LOST =
    report("F6423: WRITE(CON)", "console output lost (standard output closed or broken pipe)");

// What a run left: console, standard error, exit status and the regular files
// of its directory (links not followed), the listing's date and time masked.
struct Outcome {
    std::string console, errors;
    int status = -1;
    std::map<std::string, std::string> files;
};

Outcome outcomeOf(const RunResult& result, const ScratchDir& dir) {
    Outcome o{result.out, result.err, result.exited ? result.exitStatus : -1, {}};
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
        if (entry.is_regular_file() && !entry.is_symlink())
            o.files[entry.path().filename().string()] = fileText(entry.path());
    if (o.files.count("out.lst")) o.files["out.lst"] = maskDateLine(o.files["out.lst"]);
    return o;
}

// A file of the outcome; "<no file NAME>" when there is none.
std::string fileOf(const Outcome& o, const std::string& name) {
    const auto found = o.files.find(name);
    return found == o.files.end() ? "<no file " + name + ">" : found->second;
}

void expectSameOutcome(const Outcome& expected, const Outcome& actual) {
    EXPECT_BYTES(expected.console, actual.console);
    EXPECT_BYTES(expected.errors, actual.errors);
    EXPECT_EQ(expected.status, actual.status) << "exit status";
    std::vector<std::string> expectedNames, actualNames;
    for (const auto& f : expected.files) expectedNames.push_back(f.first);
    for (const auto& f : actual.files) actualNames.push_back(f.first);
    EXPECT_EQ(expectedNames, actualNames) << "files in the working directory";
    for (const auto& [name, bytes] : expected.files) EXPECT_BYTES(bytes, fileOf(actual, name));
}

// The whole run in a fresh directory holding `files`.
Outcome runWith(const std::string& input, const std::map<std::string, std::string>& files = {},
                Console console = Console::pipes) {
    ScratchDir dir(SCRATCH_KIND);
    for (const auto& [name, bytes] : files) writeFile(dir / name, bytes);
    return outcomeOf(runProgram(dir.path(), input, {.console = console, .limit = RUN_LIMIT}), dir);
}

// The bytes the program has taken with its reads so far; -1 when not known.
long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// ---------------------------------------------------------------------------
// One unit per file, whatever the name

std::string answersUpToTheListing(const std::string& listing) {
    return typedLines({"Link job", "1", "table7.dat", listing, "2 3", "0", "", "1 1 2"});
}

TEST(OneUnitPerFileTest, AListingThatIsAnotherUnitsFileUnderAnotherNameIsRefused) {
    const std::string table = "10 20 30\r\n5 5 5\r\n";
    const struct {
        const char* name;
        const char* listing;
        void (*make)(const fs::path& dir);
    } cases[] = {
        {"symbolic link to the data file", "link.dat",
         [](const fs::path& d) { fs::create_symlink("table7.dat", d / "link.dat"); }},
        {"hard link to the data file", "hard.dat",
         [](const fs::path& d) { fs::create_hard_link(d / "table7.dat", d / "hard.dat"); }},
        {"the data file through a linked directory", "ld/table7.dat",
         [](const fs::path& d) { fs::create_directory_symlink(".", d / "ld"); }},
        {"symbolic link to the echo file", "echo.lnk",
         [](const fs::path& d) { fs::create_symlink("PELTECHO.FIL", d / "echo.lnk"); }},
        {"symbolic link to the results file", "res.lnk",
         [](const fs::path& d) { fs::create_symlink("PELTOVAR.RES", d / "res.lnk"); }},
    };
    // The console of a run that fails at the same opening for another reason.
    const Outcome reference = runWith(answersUpToTheListing("nodir/x.lst"), {{"table7.dat", table}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        writeFile(dir / "table7.dat", table);
        c.make(dir.path());
        const Outcome o = outcomeOf(
            runProgram(dir.path(), answersUpToTheListing(c.listing), {.limit = RUN_LIMIT}), dir);
        EXPECT_BYTES(reference.console, o.console);
        EXPECT_BYTES(report("F6413: OPEN(" + std::string(c.listing) + ")",
                            "file already connected to a different unit"),
                     o.errors);
        EXPECT_EQ(1, o.status);
        EXPECT_BYTES(table, fileOf(o, "table7.dat"));
        EXPECT_BYTES(textRecord("Link job") + integerRecord({1}) + textRecord("table7.dat") +
                         textRecord(c.listing),
                     fileOf(o, "PELTECHO.FIL"));
        EXPECT_BYTES("", fileOf(o, "PELTOVAR.RES"));
    }
}

// ---------------------------------------------------------------------------
// A pipe is read as a file, wherever its reads end

// Types the pieces one after another, each once the program has taken all
// before it with its reads, so that no read of the program spans two pieces.
// Nothing when the program's reads cannot be followed.
std::optional<Outcome> typedInPieces(const std::vector<std::string>& pieces) {
    ScratchDir dir(SCRATCH_KIND);
    Process run(dir.path(), {.limit = RUN_LIMIT});
    if (!run.waitFor("Enter title of job - ")) {
        ADD_FAILURE() << "no title prompt: " << visible(run.output());
        return std::nullopt;
    }
    long taken = bytesRead(run.pid());
    if (taken < 0) return std::nullopt;
    for (const std::string& piece : pieces) {
        run.type(piece);
        taken += static_cast<long>(piece.size());
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (long now = bytesRead(run.pid()); now >= 0 && now < taken && Clock::now() < deadline;
             now = bytesRead(run.pid()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return outcomeOf(run.finish(), dir);
}

TEST(PipeInputTest, ReadsThatEndInCtrlZOrNulGiveWhatTheSameBytesInAFileGive) {
    const std::string job = typedLines({"Pipe job", "0", "out.lst", "2 3", "0", "", "1 1 2"});
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string expectedErrors;
    } cases[] = {
        {"Ctrl-Z in the title",
         {"Ti\x1a", "tle\n" + typedLines({"0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30",
                                           "5 5 5"})},
         smallExpectedWarning(2)},
        {"a line ending in Ctrl-Z", {job + "10 20 30\x1a", "\r\n5 5 5\n"},
         report("F6501: READ(CON)", "end of file encountered")},
        {"NUL inside a value", {job + "10 20\0"s, "\0 30\n5 5 5\n"s},
         report("F6101: READ(CON)", "invalid INTEGER")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input;
        for (const std::string& piece : c.pieces) input += piece;
        const Outcome fromFile = runWith(input, {}, Console::inputFile);
        EXPECT_BYTES(c.expectedErrors, withoutPlace(fromFile.errors));
        const std::optional<Outcome> fromPipe = typedInPieces(c.pieces);
        if (!fromPipe) GTEST_SKIP() << "the program's reads cannot be followed in /proc";
        expectSameOutcome(fromFile, *fromPipe);
    }
}

TEST(PipeInputTest, ALongLineEndingInCtrlZEndsTheInputAsFromAFile) {
    // A title of 200 characters and Ctrl-Z, longer than the console's buffer.
    const std::string input = std::string(200, 'T') + "\x1a\r\n" + typedLines({"0", "out.lst"});
    const Outcome fromFile = runWith(input, {}, Console::inputFile);
    EXPECT_BYTES(report("F6501: READ(CON)", "end of file encountered"), withoutPlace(fromFile.errors));
    expectSameOutcome(fromFile, runWith(input));
}

// ---------------------------------------------------------------------------
// A lost console: the files are completed, the loss reported at the end

// A table file of `rows` rows of 5 columns.
std::string tableOf(int rows) {
    std::string table;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 5; ++c) table += std::to_string((r * 7 + c * 13) % 50) + " ";
        table += "\r\n";
    }
    return table;
}

TEST(LostConsoleTest, APagerQuitEarlyLosesNothingOfTheFiles) {
    const std::string answers =
        typedLines({"Pager job", "1", "big.dat", "out.lst", "3000 5", "0", "", "1 1 1 1 1"});
    const std::map<std::string, std::string> files{{"big.dat", tableOf(3000)}};
    const Outcome read = runWith(answers, files);
    ASSERT_EQ(0, read.status) << visible(read.errors);
    ASSERT_GT(read.console.size(), 200000u);

    // The reader of the console goes away after 100,000 bytes.
    ScratchDir dir(SCRATCH_KIND);
    for (const auto& [name, bytes] : files) writeFile(dir / name, bytes);
    Process run(dir.path(), {.limit = RUN_LIMIT});
    run.type(answers);
    ASSERT_TRUE(run.waitFor(read.console.substr(0, 100000)));
    run.closeOutputReader();
    const Outcome lost = outcomeOf(run.finish(), dir);
    EXPECT_EQ(0u, read.console.find(lost.console)) << "the console shows the start of the run";
    Outcome expected = read;
    expected.console = lost.console;
    // The warnings of the run's end stay; the loss is reported after them.
    expected.errors = read.errors + CONSOLE_LOST;
    expected.status = 1;
    expectSameOutcome(expected, lost);
}

// Waits until the program sleeps, as it does in the read of its first answer.
void waitUntilSleeping(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
        const std::size_t paren = stat.rfind(')');
        if (paren == std::string::npos || (paren + 2 < stat.size() && stat[paren + 2] == 'S'))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(LostConsoleTest, ASignalKeepsItsReportAndStatus) {
    ScratchDir dir(SCRATCH_KIND);
    Process run(dir.path(), {.console = Console::outputWithoutReader, .limit = RUN_LIMIT});
    // The results file is made after the signals are caught and before the
    // first answer is read.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!fs::exists(dir / "PELTOVAR.RES") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    waitUntilSleeping(run.pid());
    run.signal(SIGTERM);
    expectEnd(run.awaitEnd(), 128 + SIGTERM,
              report("F6424: READ(CON)", "run interrupted by a signal"));
    EXPECT_BYTES("", fileText(dir / "PELTECHO.FIL"));
    EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
}

}  // namespace
}  // namespace peltovar::testing
