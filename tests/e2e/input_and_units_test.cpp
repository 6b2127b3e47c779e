// End-to-end record input and units: one unit per file (the console and
// standard error, links, standard input and output redirected to a file),
// Ctrl-Z at the end of long lines, pipes that split the input anywhere, the
// next READ after a no-advance READ that moved left, a console lost while
// the files are written, and an echo file that holds -2147483648.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/e2e_support.h"
#include "tests/test_support.h"

namespace peltovar::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using peltovar::testing::visible;
using namespace std::string_literals;

constexpr auto RUN_LIMIT = std::chrono::seconds(60);
constexpr char SCRATCH_KIND[] = "units";

const std::string CONNECTED = "file already connected to a different unit";
const std::string CONSOLE_LOST =
    report("F6423: WRITE(CON)", "console output lost (standard output closed or broken pipe)");

// What a run in a scratch directory left: console, standard error, status and
// every regular file of the directory.
Outcome outcomeOf(const ChildOutcome& child, const ScratchDir& dir) {
    Outcome o;
    o.console = child.out;
    o.errors = child.err;
    o.status = child.exited ? child.exitStatus : -1;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.is_regular_file() && !entry.is_symlink())
            o.files[entry.path().filename().string()] = fileContents(entry.path()).value_or("");
    return o;
}

// A file the run left; "(no file)" when there is none.
std::string fileIn(const Outcome& o, const std::string& name) {
    const auto found = o.files.find(name);
    return found == o.files.end() ? "(no file)" : found->second;
}

// Expects two runs to have left the same bytes everywhere; the listing's date
// and time line is masked in both.
void expectSameOutcome(const Outcome& expected, const Outcome& actual,
                       const std::string& listing = "out.lst") {
    auto masked = [&](Outcome o) {
        if (o.files.count(listing)) o.files[listing] = maskDateLine(o.files[listing]);
        return o;
    };
    const Outcome x = masked(expected), a = masked(actual);
    expectBytes("console", x.console, a.console);
    expectBytes("standard error", x.errors, a.errors);
    EXPECT_EQ(x.status, a.status) << "exit status";
    std::vector<std::string> expectedNames, actualNames;
    for (const auto& f : x.files) expectedNames.push_back(f.first);
    for (const auto& f : a.files) actualNames.push_back(f.first);
    EXPECT_EQ(expectedNames, actualNames) << "files in the working directory";
    for (const auto& [name, bytes] : x.files)
        if (a.files.count(name)) expectBytes(name, bytes, a.files.at(name));
}

// The answers typed to pipes, the files given put in the directory first.
Outcome runOnPipes(const std::string& input, const std::map<std::string, std::string>& files = {},
                   Console console = Console::pipes) {
    ScratchDir dir(SCRATCH_KIND);
    for (const auto& [name, bytes] : files) writeBytes(dir / name, bytes);
    return outcomeOf(runTyped(dir.path(), input, {.console = console, .runLimit = RUN_LIMIT}),
                     dir);
}

// ---------------------------------------------------------------------------
// One unit per file

// The answers up to the listing's name; the reference run of the same answers
// ends at the listing's opening for another reason, with the same console.
std::string answersUpToTheListing(const std::string& data, const std::string& listing) {
    return lines({"Unit job", "1", data, listing, "2 3", "0", "", "1 1 2"});
}

const std::string NO_SUCH_LISTING = "nodir/x.lst";

TEST(OneUnitPerFileTest, ASecondUnitOnTheConsoleOrStandardErrorIsRefused) {
    const struct {
        const char* data;
        const char* listing;
    } cases[] = {{"CON", "con.lst"}, {"USER", "CON"}, {"ERR", "err"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data) + " and " + c.listing);
        const Outcome reference = runOnPipes(answersUpToTheListing(c.data, NO_SUCH_LISTING));
        const Outcome o = runOnPipes(answersUpToTheListing(c.data, c.listing));
        expectBytes("console", reference.console, o.console);
        expectBytes("standard error", report("F6413: OPEN(" + std::string(c.listing) + ")", CONNECTED),
                    o.errors);
        EXPECT_EQ(1, o.status);
        const std::map<std::string, std::string> files{
            {"PELTECHO.FIL", textRecord("Unit job") + integerRecord({1}) + textRecord(c.data) +
                                 textRecord(c.listing)},
            {"PELTOVAR.RES", ""}};
        EXPECT_EQ(files, o.files);
    }
}

TEST(OneUnitPerFileTest, TheNullDeviceIsSharedAndTheConsoleServesOneUnit) {
    // The data file and the listing on the null device: the table meets its end.
    const Outcome shared = runOnPipes(answersUpToTheListing("NUL", "nul.lst"));
    expectBytes("standard error", report("F6501: READ(NUL)", "end of file encountered"),
                shared.errors);
    EXPECT_EQ(1, shared.status);
    // The table typed after the answers, on the data file CON.
    const Outcome console =
        runOnPipes(lines({"Unit job", "1", "CON", "out.lst", "1 3", "0", "", "1 1 2", "3 4 5"}));
    expectBytes("standard error", "", console.errors);
    EXPECT_EQ(0, console.status);
    expectBytes("results",
                "   1     .50     3.000     4.000     5.000      .000      .577     -.408\r\n",
                fileIn(console, "PELTOVAR.RES"));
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
    const Outcome reference = runOnPipes(answersUpToTheListing("table7.dat", NO_SUCH_LISTING),
                                         {{"table7.dat", table}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        writeBytes(dir / "table7.dat", table);
        c.make(dir.path());
        const Outcome o = outcomeOf(
            runTyped(dir.path(), answersUpToTheListing("table7.dat", c.listing), {.runLimit = RUN_LIMIT}),
            dir);
        expectBytes("console", reference.console, o.console);
        expectBytes("standard error", report("F6413: OPEN(" + std::string(c.listing) + ")", CONNECTED),
                    o.errors);
        EXPECT_EQ(1, o.status);
        expectBytes("table7.dat", table, fileIn(o, "table7.dat"));
        expectBytes("echo file",
                    textRecord("Unit job") + integerRecord({1}) + textRecord("table7.dat") +
                        textRecord(c.listing),
                    fileIn(o, "PELTECHO.FIL"));
        expectBytes("results file", "", fileIn(o, "PELTOVAR.RES"));
    }
}

TEST(OneUnitPerFileTest, AFileToBeWrittenIsRefusedWhenStandardInputOrOutputIsIt) {
    // Standard input and output are files next to the working directory:
    // ../stdin holds the answers and ../stdout gets the console.
    const std::string connected = CONNECTED;
    for (const char* listing : {"../stdin", "/dev/stdout", "../stdout"}) {
        SCOPED_TRACE(listing);
        const std::string input = lines({"Unit job", "0", listing, "2 3", "0", "", "1 1 2"});
        const Outcome reference =
            runProgram({lines({"Unit job", "0", NO_SUCH_LISTING, "2 3", "0", "", "1 1 2"}), {}, {}});
        const Outcome o = runProgram({input, {}, {}});
        expectBytes("console", reference.console, o.console);
        expectBytes("standard error", report("F6413: OPEN(" + std::string(listing) + ")", connected),
                    o.errors);
        EXPECT_EQ(1, o.status);
        const std::map<std::string, std::string> files{
            {"PELTECHO.FIL", textRecord("Unit job") + integerRecord({0}) + textRecord(listing)},
            {"PELTOVAR.RES", ""}};
        EXPECT_EQ(files, o.files);
    }
}

TEST(OneUnitPerFileTest, TheDataFileMayBeTheFileStandardInputIsReadFrom) {
    // The first line of the answers is the title and also the table's row.
    const std::string answers = lines({"3 4 5", "1", "../stdin", "out.lst", "1 3", "0", "", "1 1 2"});
    const Outcome o = runProgram({answers, {}, {}});
    expectBytes("standard error", "", o.errors);
    EXPECT_EQ(0, o.status);
    expectBytes("results",
                "   1     .50     3.000     4.000     5.000      .000      .577     -.408\r\n",
                fileIn(o, "PELTOVAR.RES"));
}

// ---------------------------------------------------------------------------
// Ctrl-Z at the end of a line longer than the buffer

TEST(CtrlZLineTest, ALongLineEndingInCtrlZEndsTheInputAsAShortOneDoes) {
    const std::string title200(200, 'T');
    std::string row1107;
    while (row1107.size() + 2 <= 1107) row1107 += "1 ";
    row1107.resize(1107, ' ');
    const struct {
        const char* name;
        std::string longInput, shortInput;  // answers with a long and a short Ctrl-Z line
        std::map<std::string, std::string> longFiles, shortFiles;
        std::string expectedErrors;
    } cases[] = {
        {"a title of 200 characters", title200 + "\x1a\r\n" + lines({"0", "out.lst"}),
         "\x1a\r\n" + lines({"0", "out.lst"}), {}, {},
         report("F6501: READ(CON)", "end of file encountered")},
        {"a data line of 1,107 bytes", lines({"Long job", "1", "rows.dat", "out.lst", "2 3", "0", "", "1 1 2"}),
         lines({"Long job", "1", "rows.dat", "out.lst", "2 3", "0", "", "1 1 2"}),
         {{"rows.dat", "10 20 30\r\n" + row1107 + "\x1a\r\n"}},
         {{"rows.dat", "10 20 30\r\n\x1a\r\n"}},
         report("F6501: READ(rows.dat)", "end of file encountered")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Standard input from a file and from a pipe.
        Outcome fromFile = runProgram({c.longInput, {}, c.longFiles});
        Outcome shortLine = runProgram({c.shortInput, {}, c.shortFiles});
        expectBytes("standard error", c.expectedErrors, fromFile.errors);
        EXPECT_EQ(1, fromFile.status);
        // Only the data file differs.
        fromFile.files.erase("rows.dat");
        shortLine.files.erase("rows.dat");
        expectSameOutcome(shortLine, fromFile);
        Outcome fromPipe = runOnPipes(c.longInput, c.longFiles);
        fromPipe.files.erase("rows.dat");
        expectSameOutcome(shortLine, fromPipe);
    }
}

// ---------------------------------------------------------------------------
// A pipe is read as a file, wherever its reads end

// The bytes the program has taken with its reads so far; -1 when not known.
long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

// Types the pieces one after another to the program's pipe, each once the
// program has taken all before it, so that no read of the program spans two
// pieces. Nothing when the program's reads cannot be followed.
std::optional<Outcome> typedInPieces(const std::vector<std::string>& pieces) {
    ScratchDir dir(SCRATCH_KIND);
    ChildProcess run(dir.path(), {.runLimit = RUN_LIMIT});
    if (!run.waitForOutput("Enter title of job - ")) {
        ADD_FAILURE() << "no title prompt: " << visible(run.output());
        return std::nullopt;
    }
    long taken = bytesRead(run.pid());
    if (taken < 0) return std::nullopt;
    for (const std::string& piece : pieces) {
        run.type(piece);
        taken += static_cast<long>(piece.size());
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (bytesRead(run.pid()) >= 0 && bytesRead(run.pid()) < taken && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return outcomeOf(run.finish(), dir);
}

TEST(PipeInputTest, ReadsThatEndInCtrlZOrNulGiveWhatTheSameBytesInAFileGive) {
    const std::string job = lines({"Pipe job", "0", "out.lst", "2 3", "0", "", "1 1 2"});
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::string expectedErrors;
    } cases[] = {
        {"Ctrl-Z in the title", {"Ti\x1a", "tle\n" + lines({"0", "out.lst", "2 3", "0", "", "1 1 2", "10 20 30", "5 5 5"})}, ""},
        {"a line ending in Ctrl-Z", {job + "10 20 30\x1a", "\r\n5 5 5\n"},
         report("F6501: READ(CON)", "end of file encountered")},
        {"NUL inside a value", {job + "10 20\0"s, "\0 30\n5 5 5\n"s},
         report("F6101: READ(CON)", "invalid INTEGER")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string input;
        for (const std::string& piece : c.pieces) input += piece;
        const Outcome fromFile = runProgram({input, {}, {}});
        expectBytes("standard error", c.expectedErrors, fromFile.errors);
        const std::optional<Outcome> fromPipe = typedInPieces(c.pieces);
        if (!fromPipe) GTEST_SKIP() << "the program's reads cannot be followed in /proc";
        expectSameOutcome(fromFile, *fromPipe);
    }
    // The title as the file gives it, Ctrl-Z kept.
    const Outcome title = runProgram({"Ti\x1atle\n0\nout.lst\n", {}, {}});
    expectBytes("echo file", textRecord("Ti\x1atle") + integerRecord({0}) + textRecord("out.lst"),
                fileIn(title, "PELTECHO.FIL"));
}

// ---------------------------------------------------------------------------
// The next READ after a no-advance READ that moved left

TEST(NoAdvanceReadTest, TheNextRowBeginsAfterTheLastCharacterRead) {
    // (I4,TL3,I2,\) over 12345678: 1234 and 23, then from the 4 on, 4567 and 56.
    // The same rows read directly, by a format of the same length, give the
    // reference bytes, with the format's text in the summary and the echo.
    const std::string format = "(I4,TL3,I2,\\)";
    const std::string direct = "(I4,1X,I2,1X)";
    auto answers = [](const std::string& f) {
        return lines({"Move job", "1", "rows.dat", "out.lst", "2 2", "0", f, "1 1"});
    };
    const Outcome o = runProgram({answers(format), {}, {{"rows.dat", "12345678\r\n"}}});
    Outcome reference =
        runProgram({answers(direct), {}, {{"rows.dat", "1234 23\r\n4567 56\r\n"}}});
    auto replaceOnce = [&](std::string& bytes, const std::string& what) {
        const std::size_t at = bytes.find(direct);
        ASSERT_NE(std::string::npos, at) << what;
        bytes.replace(at, direct.size(), format);
        EXPECT_EQ(std::string::npos, bytes.find(direct)) << what;
    };
    replaceOnce(reference.console, "console");
    replaceOnce(reference.files["out.lst"], "listing");
    replaceOnce(reference.files["PELTECHO.FIL"], "echo file");
    reference.files["rows.dat"] = "12345678\r\n";
    expectSameOutcome(reference, o);
    expectBytes("results",
                "   1 1166.68  1234.000    23.000    24.152   -24.152\r\n"
                "   2 4401.71  4567.000    56.000    46.913   -46.913\r\n",
                fileIn(o, "PELTOVAR.RES"));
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
        lines({"Pager job", "1", "big.dat", "out.lst", "3000 5", "0", "", "1 1 1 1 1"});
    const std::map<std::string, std::string> files{{"big.dat", tableOf(3000)}};
    const Outcome read = runOnPipes(answers, files);
    ASSERT_EQ(0, read.status) << visible(read.errors);
    ASSERT_GT(read.console.size(), 200000u);

    // The reader of the console goes away after 100,000 bytes.
    ScratchDir dir(SCRATCH_KIND);
    for (const auto& [name, bytes] : files) writeBytes(dir / name, bytes);
    ChildProcess run(dir.path(), {.runLimit = RUN_LIMIT});
    run.type(answers);
    ASSERT_TRUE(run.waitForOutput(read.console.substr(0, 100000)));
    run.closeOutputReader();
    Outcome lost = outcomeOf(run.finish(), dir);
    EXPECT_EQ(0u, read.console.find(lost.console)) << "the console shows the start of the run";
    Outcome expected = read;
    expected.console = lost.console;
    expected.errors = CONSOLE_LOST;
    expected.status = 1;
    expectSameOutcome(expected, lost);
}

// Waits until the program sleeps, as it does in the read of its first answer.
void waitUntilSleeping(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        const std::string stat =
            fileContents("/proc/" + std::to_string(pid) + "/stat").value_or("");
        const std::size_t paren = stat.rfind(')');
        if (paren == std::string::npos || (paren + 2 < stat.size() && stat[paren + 2] == 'S'))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(LostConsoleTest, ASignalKeepsItsReportAndStatus) {
    ScratchDir dir(SCRATCH_KIND);
    ChildProcess run(dir.path(), {.console = Console::outputWithoutReader, .runLimit = RUN_LIMIT});
    // The results file is made after the signals are caught and before the
    // first answer is read.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!fs::exists(dir / "PELTOVAR.RES") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    waitUntilSleeping(run.pid());
    run.sendSignal(SIGTERM);
    ChildOutcome outcome = run.awaitEnd();
    expectRunEnd(outcome, 128 + SIGTERM, report("F6424: READ(CON)", "run interrupted by a signal"));
    expectFileBytes("", dir / "PELTECHO.FIL");
    expectFileBytes("", dir / "PELTOVAR.RES");
}

// ---------------------------------------------------------------------------
// The echo file replays a job that holds -2147483648

TEST(EchoReplayTest, AValueOf16Hash80000000IsReadBackFromTheEcho) {
    const Outcome first =
        runProgram({lines({"Min job", "0", "out.lst", "1 3", "0", "", "1 1 2", "10 16#80000000 30"}),
                    {},
                    {}});
    EXPECT_EQ(0, first.status) << visible(first.errors);
    const std::string echo = first.files.count("PELTECHO.FIL") ? first.files.at("PELTECHO.FIL") : "";
    EXPECT_TRUE(echo.ends_with(integerRecord({10, INT_MIN, 30}))) << visible(echo);
    const Outcome replay = runProgram({echo, {}, {}});
    expectSameOutcome(first, replay);
}

}  // namespace
}  // namespace peltovar::e2e
