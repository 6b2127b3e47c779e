// End-to-end faults that used to hang the program, kill it silently or name
// the wrong cause: signals while a write, a read or the opening of a FIFO
// waits; endless NUL or Ctrl-Z input; a FIFO as the data file; the file-size
// limit; a console on a full device; two failures at the closing.
// Every run is bounded by the test: a run that does not end is killed and fails.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char SCRATCH_KIND[] = "blocking";
// No run here needs more than a fraction of this, also with the sanitizers.
constexpr auto RUN_LIMIT = std::chrono::seconds(10);
// How long the program may take to reach the wait a case is about.
constexpr auto WAIT_LIMIT = std::chrono::seconds(5);

const std::string INTERRUPTED = "run interrupted by a signal";
const std::string NO_SPACE = "no space left on device";
const std::string END_OF_FILE = "end of file encountered";
const std::string NOT_TEXT = "more than 65536 NUL or Ctrl-Z bytes in a row (not a text file)";
const std::string CONSOLE_LOST = "console output lost (standard output closed or broken pipe)";

struct SignalCase {
    const char* name;
    int signalNumber;
};

const SignalCase ENDING_SIGNALS[] = {
    {"SIGINT", SIGINT},
    {"SIGTERM", SIGTERM},
    {"SIGHUP", SIGHUP},
};

// A file the reference run of a case must have written.
std::string referenceFile(const fs::path& path) {
    std::optional<std::string> bytes = readFile(path);
    if (!bytes) ADD_FAILURE() << "the reference run wrote no " << path.filename();
    return bytes.value_or("");
}

// Expects `actual` to be the start of `whole`, as a file cut short holds it.
void expectStartOf(const std::string& whole, const std::string& actual, const char* what) {
    EXPECT_TRUE(whole.starts_with(actual))
        << what << " is not the start of a whole run's: "
        << firstDifference(whole.substr(0, actual.size()), actual);
}

// The state letter and the processor time used, from /proc/<pid>/stat;
// nothing once the process is gone.
std::optional<std::pair<char, std::string>> processState(pid_t pid) {
    std::optional<std::string> stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    std::size_t paren = stat->rfind(')');
    if (paren == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(paren + 2));
    // Fields 3 (state) to 15 (stime).
    std::string field[13];
    for (std::string& f : field) fields >> f;
    if (field[0].empty()) return std::nullopt;
    return std::pair(field[0][0], field[11] + " " + field[12]);
}

// Waits until the program waits: it sleeps and uses no processor time for
// 50 ms. Each case has given the program everything but what it waits for,
// so that this is the wait the case is about. False when it does not come.
bool waitUntilBlocked(pid_t pid) {
    auto deadline = Clock::now() + WAIT_LIMIT;
    std::optional<std::pair<char, std::string>> since;
    auto sleepingSince = Clock::now();
    while (Clock::now() < deadline) {
        std::optional<std::pair<char, std::string>> now = processState(pid);
        if (!now) return false;
        if (now->first != 'S' || !since || since->second != now->second) {
            since = now;
            sleepingSince = Clock::now();
        } else if (Clock::now() - sleepingSince > std::chrono::milliseconds(50)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Waits until the program has ended, without reading its output and without
// collecting its status (awaitEnd does that); false when it does not end in time.
bool waitForEndUnread(pid_t pid) {
    auto deadline = Clock::now() + WAIT_LIMIT;
    while (Clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Opens the FIFO for writing once the program has opened it for reading;
// -1 when it does not in time.
int openFifoWriter(const fs::path& fifo) {
    auto deadline = Clock::now() + WAIT_LIMIT;
    while (Clock::now() < deadline) {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENXIO) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

void makeFifo(const fs::path& path) {
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644)) << path << ": " << std::strerror(errno);
}

// ---------------------------------------------------------------------------
// A job large enough to fill any pipe: 819 rows of 20 columns from big.dat,
// some 460,000 bytes of console output and of listing.

const std::string BIG_DATA = "big.dat";

void writeBigTable(const fs::path& dir) {
    std::ofstream out(dir / BIG_DATA, std::ios::binary);
    unsigned value = 12345;
    for (int row = 0; row < 819; ++row) {
        for (int column = 0; column < 20; ++column) {
            value = value * 1103515245u + 12345u;
            out << (column ? " " : "") << 1 + (value >> 16) % 99;
        }
        out << "\n";
    }
}

// Its listing is out.lst.
const std::string BIG_JOB = "Big job\n1\n" + BIG_DATA + "\nout.lst\n819 20\n0\n\n20*1\n";

// What the whole big job writes when nothing stops it.
struct WholeRun {
    std::string console, listing, results, echo;
};

const WholeRun& bigJobWholeRun() {
    static const WholeRun whole = [] {
        ScratchDir dir(SCRATCH_KIND);
        writeBigTable(dir.path());
        RunResult outcome = runProgram(dir.path(), BIG_JOB, {.limit = RUN_LIMIT});
        EXPECT_EQ(0, outcome.exitStatus) << visible(outcome.err);
        return WholeRun{outcome.out, maskDateLine(referenceFile(dir / "out.lst")),
                        referenceFile(dir / "PELTOVAR.RES"), referenceFile(dir / "PELTECHO.FIL")};
    }();
    return whole;
}

std::size_t lineCount(const std::string& bytes) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(CRLF); at != std::string::npos; at = bytes.find(CRLF, at + 2))
        ++count;
    return count;
}

// What rows.csv holds before the runs that end in the middle of the table.
const std::string CSV_BEFORE = "a file of the user's\r\n";

// A run with --csv ended in the middle of the table: PELTOVAR.RES holds some
// of the rows but not all, and the CSV file, written only once the last row
// has been tested, is left as it was.
void expectCsvLeftAsItWas(const fs::path& dir, std::size_t rows) {
    const std::size_t records = lineCount(fileText(dir / "PELTOVAR.RES"));
    EXPECT_GT(records, 0u);
    EXPECT_LT(records, rows);
    EXPECT_BYTES(CSV_BEFORE, fileText(dir / "rows.csv"));
}

// ---------------------------------------------------------------------------
// Signals while a system call waits.

TEST(BlockedCallTest, WriteToAConsolePipeThatIsNeverReadGivesWayToEverySignal) {
    const WholeRun& whole = bigJobWholeRun();
    for (const SignalCase& s : ENDING_SIGNALS) {
        SCOPED_TRACE(s.name);
        ScratchDir dir(SCRATCH_KIND);
        writeBigTable(dir.path());
        Process run(dir.path(), {.limit = RUN_LIMIT});
        run.type(BIG_JOB);
        // Standard output is not read until the program has ended.
        ASSERT_TRUE(waitUntilBlocked(run.pid()));
        run.signal(s.signalNumber);
        EXPECT_TRUE(waitForEndUnread(run.pid())) << "the signal did not end the run";
        RunResult outcome = run.awaitEnd();
        // The write that waited is the console's, whatever statement was under way.
        expectEnd(outcome, 128 + s.signalNumber, report("F6424: WRITE(CON)", INTERRUPTED));
        expectStartOf(whole.console, outcome.out, "the console output");
        EXPECT_BYTES(whole.echo, fileText(dir / "PELTECHO.FIL"));
        // The files are written out as far as the run got.
        std::string listing = maskDateLine(fileText(dir / "out.lst"));
        EXPECT_GT(listing.size(), 65536u);
        expectStartOf(whole.listing, listing, "the listing");
        std::string results = fileText(dir / "PELTOVAR.RES");
        EXPECT_FALSE(results.empty());
        EXPECT_TRUE(results.ends_with(CRLF)) << "the results end inside a record";
        expectStartOf(whole.results, results, "the results");
    }
}

TEST(BlockedCallTest, SignalInTheMiddleOfTheTableLeavesTheCsvFileAsItWas) {
    const Launch withCsv = {.arguments = {"--csv", "rows.csv"}, .limit = RUN_LIMIT};
    ScratchDir dir(SCRATCH_KIND);
    writeBigTable(dir.path());
    writeFile(dir / "rows.csv", CSV_BEFORE);
    Process run(dir.path(), withCsv);
    run.type(BIG_JOB);
    // Standard output is not read: the console's write waits in the middle of the table.
    ASSERT_TRUE(waitUntilBlocked(run.pid()));
    run.signal(SIGTERM);
    EXPECT_TRUE(waitForEndUnread(run.pid())) << "the signal did not end the run";
    RunResult outcome = run.awaitEnd();
    expectEnd(outcome, 128 + SIGTERM, report("F6424: WRITE(CON)", INTERRUPTED));
    expectCsvLeftAsItWas(dir.path(), 819);
}

TEST(BlockedCallTest, WriteToAListingFifoThatIsNeverReadGivesWayToEverySignal) {
    const WholeRun& whole = bigJobWholeRun();
    for (const SignalCase& s : ENDING_SIGNALS) {
        SCOPED_TRACE(s.name);
        ScratchDir dir(SCRATCH_KIND);
        writeBigTable(dir.path());
        // The listing out.lst is a FIFO.
        makeFifo(dir / "out.lst");
        // The test holds the FIFO's reading end without reading, and reads
        // what it holds once the run has ended.
        int reader = ::open((dir / "out.lst").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        Process run(dir.path(), {.limit = RUN_LIMIT, .outputFile = "console.txt"});
        run.type(BIG_JOB);
        bool blocked = waitUntilBlocked(run.pid());
        if (blocked) run.signal(s.signalNumber);
        RunResult outcome = run.awaitEnd();
        std::string listing;
        char buffer[65536];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            listing.append(buffer, static_cast<std::size_t>(n));
        ::close(reader);
        ASSERT_TRUE(blocked);
        expectEnd(outcome, 128 + s.signalNumber, report("F6424: WRITE(out.lst)", INTERRUPTED));
        EXPECT_FALSE(listing.empty());
        expectStartOf(whole.listing, maskDateLine(listing), "the listing");
        EXPECT_BYTES(whole.echo, fileText(dir / "PELTECHO.FIL"));
        std::string results = fileText(dir / "PELTOVAR.RES");
        EXPECT_TRUE(results.ends_with(CRLF)) << "the results end inside a record";
        expectStartOf(whole.results, results, "the results");
        std::string console = fileText(dir / "console.txt");
        EXPECT_FALSE(console.empty());
        EXPECT_TRUE(console.ends_with(CRLF));
        expectStartOf(whole.console, console.substr(0, console.size() - 2), "the console output");
    }
}

// A listing or CSV file that is a FIFO is opened for writing only: the
// opening waits for a reader, who gets every byte; without one it gives way
// to an ending signal.
const std::string SMALL_JOB = "Small job\n0\nlf\n2 3\n0\n\n1 1 2\n10 20 30\n8 8 8\n";

TEST(BlockedCallTest, AListingOrCsvFifoWaitsForItsReaderWhoGetsEveryByte) {
    const struct {
        const char* name;
        const char* fifo;
        std::vector<std::string> arguments;
        std::string job;
    } cases[] = {
        {"listing", "lf", {}, SMALL_JOB},
        {"CSV file", "cf", {"--csv", "cf"},
         "Small job\n0\nout.lst\n2 3\n0\n\n1 1 2\n10 20 30\n8 8 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir wholeDir(SCRATCH_KIND);
        const std::string& job = c.job;
        RunResult wholeRun = runProgram(wholeDir.path(), job,
                                        {.arguments = c.arguments, .limit = RUN_LIMIT});
        ASSERT_EQ(0, wholeRun.exitStatus) << visible(wholeRun.err);
        const std::string whole = maskDateLine(referenceFile(wholeDir / c.fifo));

        ScratchDir dir(SCRATCH_KIND);
        makeFifo(dir / c.fifo);
        Process run(dir.path(), {.arguments = c.arguments, .limit = RUN_LIMIT});
        run.type(job);
        // The run waits at the opening, its reader not there yet.
        ASSERT_TRUE(waitUntilBlocked(run.pid()));
        const int reader = ::open((dir / c.fifo).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        std::string bytes;
        char buffer[65536];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        ::close(reader);
        expectEnd(run.finish(), 0, "");
        EXPECT_BYTES(whole, maskDateLine(bytes));
    }
}

TEST(BlockedCallTest, OpeningOfAListingFifoWithoutReaderGivesWayToEverySignal) {
    for (const SignalCase& s : ENDING_SIGNALS) {
        SCOPED_TRACE(s.name);
        ScratchDir dir(SCRATCH_KIND);
        makeFifo(dir / "lf");
        Process run(dir.path(), {.limit = RUN_LIMIT});
        run.type(SMALL_JOB);
        ASSERT_TRUE(waitUntilBlocked(run.pid()));
        run.signal(s.signalNumber);
        expectEnd(run.finish(), 128 + s.signalNumber, report("F6424: OPEN(lf)", INTERRUPTED));
        EXPECT_BYTES(textRecord("Small job") + integerRecord({0}) + textRecord("lf"),
                     fileText(dir / "PELTECHO.FIL"));
    }
}

// A 3 by 3 job that reads its table from the FIFO f.dat.
const std::string FIFO_JOB = "Fifo job\n1\nf.dat\nout.lst\n3 3\n0\n\n1 1 2\n";
const std::string FIFO_JOB_ECHO = textRecord("Fifo job") + integerRecord({1}) +
                                  textRecord("f.dat") + textRecord("out.lst") +
                                  integerRecord({3, 3}) + integerRecord({0}) +
                                  textRecord("", 40) + std::string(8, ' ') +
                                  "1.000000000000000" + std::string(8, ' ') +
                                  "1.000000000000000" + std::string(8, ' ') +
                                  "2.000000000000000" + CRLF;

TEST(BlockedCallTest, OpeningOfADataFifoWithoutWriterGivesWayToEverySignal) {
    for (const SignalCase& s : ENDING_SIGNALS) {
        SCOPED_TRACE(s.name);
        ScratchDir dir(SCRATCH_KIND);
        makeFifo(dir / "f.dat");
        Process run(dir.path(), {.limit = RUN_LIMIT});
        run.type(FIFO_JOB);
        ASSERT_TRUE(waitUntilBlocked(run.pid()));
        run.signal(s.signalNumber);
        RunResult outcome = run.awaitEnd();
        expectEnd(outcome, 128 + s.signalNumber, report("F6424: OPEN(f.dat)", INTERRUPTED));
        EXPECT_BYTES(textRecord("Fifo job") + integerRecord({1}) + textRecord("f.dat"),
                     fileText(dir / "PELTECHO.FIL"));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
        EXPECT_FALSE(fs::exists(dir / "out.lst"));
    }
}

TEST(BlockedCallTest, ReadOfADataFifoWhoseWriterSendsNothingGivesWayToEverySignal) {
    for (const SignalCase& s : ENDING_SIGNALS) {
        SCOPED_TRACE(s.name);
        ScratchDir dir(SCRATCH_KIND);
        makeFifo(dir / "f.dat");
        Process run(dir.path(), {.limit = RUN_LIMIT});
        run.type(FIFO_JOB);
        int writer = openFifoWriter(dir / "f.dat");
        ASSERT_GE(writer, 0) << "the program did not open the FIFO";
        bool blocked = waitUntilBlocked(run.pid());
        if (blocked) run.signal(s.signalNumber);
        RunResult outcome = run.awaitEnd();
        ::close(writer);
        ASSERT_TRUE(blocked);
        expectEnd(outcome, 128 + s.signalNumber, report("F6424: READ(f.dat)", INTERRUPTED));
        EXPECT_BYTES(FIFO_JOB_ECHO, fileText(dir / "PELTECHO.FIL"));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
        // The listing's head, written before the table is read, reaches the disk.
        EXPECT_NE(std::string::npos,
                  fileText(dir / "out.lst").find(" The sum of the probabilities is"));
    }
}

TEST(BlockedCallTest, QuitSignalKeepsItsDefaultAction) {
    ScratchDir dir(SCRATCH_KIND);
    Process run(dir.path(), {.limit = RUN_LIMIT});
    ASSERT_TRUE(run.waitFor("Enter title of job - "));
    ASSERT_TRUE(waitUntilBlocked(run.pid()));
    run.signal(SIGQUIT);
    RunResult outcome = run.awaitEnd();
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(SIGQUIT, outcome.signal) << "the program was not ended by SIGQUIT";
    EXPECT_EQ("", outcome.err);
}

// ---------------------------------------------------------------------------
// Input that is nothing but NUL or Ctrl-Z bytes.

// Writes Ctrl-Z bytes into the FIFO for as long as the program reads it.
void writeCtrlZUntilTheReaderGoes(int writer) {
    ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) & ~O_NONBLOCK);
    const std::string block(4096, '\x1a');
    while (::write(writer, block.data(), block.size()) > 0) {
    }
    ::close(writer);
}

TEST(EndlessInputTest, RunsOfNulOrCtrlZEndTheRead) {
    const std::string firstRow = "10 20 30\n";
    const struct {
        const char* name;
        std::string dataFile;
        // Makes the data file in the directory; none for /dev/zero.
        void (*make)(const fs::path& file, const std::string& firstRow);
        std::string expectedErr;
    } cases[] = {
        {"/dev/zero", "/dev/zero", nullptr, report("F6505: READ(/dev/zero)", NOT_TEXT)},
        // A sparse file: 4 GiB of NUL bytes that take no room.
        {"4 GiB of NUL after the first row", "sparse.dat",
         [](const fs::path& file, const std::string& row) {
             std::ofstream(file, std::ios::binary) << row;
             fs::resize_file(file, row.size() + (std::uintmax_t{1} << 32));
         },
         report("F6505: READ(sparse.dat)", NOT_TEXT)},
        // The limit: a run of 65,536 NUL bytes at the end of the data is ignored.
        {"65,536 NUL after the first row", "zeros.dat",
         [](const fs::path& file, const std::string& row) {
             std::ofstream(file, std::ios::binary) << row << std::string(65536, '\0');
         },
         report("F6501: READ(zeros.dat)", END_OF_FILE)},
        {"65,537 NUL after the first row", "zeros.dat",
         [](const fs::path& file, const std::string& row) {
             std::ofstream(file, std::ios::binary) << row << std::string(65537, '\0');
         },
         report("F6505: READ(zeros.dat)", NOT_TEXT)},
        {"70,000 Ctrl-Z inside the second row", "ctrlz.dat",
         [](const fs::path& file, const std::string& row) {
             std::ofstream(file, std::ios::binary)
                 << row << "1 2" << std::string(70000, '\x1a') << " 3\n7 8 9\n";
         },
         report("F6505: READ(ctrlz.dat)", NOT_TEXT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        if (c.make) c.make(dir / c.dataFile, firstRow);
        RunResult outcome = runProgram(
            dir.path(), "Endless job\n1\n" + c.dataFile + "\nout.lst\n3 3\n0\n\n1 1 2\n",
            {.limit = RUN_LIMIT});
        expectEnd(outcome, 1, c.expectedErr);
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
    }
}

// After the last row the data file is read on for further data: blanks, line
// ends, NUL and Ctrl-Z are none, and a run of NUL too long for text ends the
// search as the end of the data does, without a report and at once.
TEST(EndlessInputTest, TheSearchForFurtherDataEndsQuietly) {
    const std::string row = "10 20 30\n";
    const struct {
        const char* name;
        std::string after;
        std::uintmax_t sparseTail;
        std::string expectedErr;
    } cases[] = {
        {"blank lines, tabs, NUL and Ctrl-Z", "\n  \t\n" + std::string(1000, '\0') + "\x1a", 0,
         ""},
        {"4 GiB of NUL", "", std::uintmax_t{1} << 32, ""},
        {"a value after 70,000 blanks", std::string(70000, ' ') + "\n\n7\n", 0,
         "peltovar: warning: tail.dat holds more data after the 1 row read, from line 4 on: "
         "it was not read\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        const fs::path file = dir / "tail.dat";
        std::ofstream(file, std::ios::binary) << row << c.after;
        if (c.sparseTail != 0) fs::resize_file(file, fs::file_size(file) + c.sparseTail);
        RunResult outcome = runProgram(dir.path(), "Tail job\n1\ntail.dat\nout.lst\n1 3\n0\n\n1 1 2\n",
                                       {.limit = RUN_LIMIT});
        expectEnd(outcome, 0, c.expectedErr);
    }
}

// A pipe holds such bytes back until what follows shows them to be data, at
// most 65,536 of them in a row; a longer run fails the READ, as in a file.
TEST(EndlessInputTest, EndlessCtrlZOrNulFromAPipeFailTheRead) {
    {
        SCOPED_TRACE("a data FIFO of endless Ctrl-Z");
        ScratchDir dir(SCRATCH_KIND);
        makeFifo(dir / "f.dat");
        Process run(dir.path(), {.limit = RUN_LIMIT});
        run.type(FIFO_JOB);
        int writer = openFifoWriter(dir / "f.dat");
        ASSERT_GE(writer, 0) << "the program did not open the FIFO";
        // The writer ends when the program has closed the FIFO, or has been killed.
        std::thread feeder(writeCtrlZUntilTheReaderGoes, writer);
        RunResult outcome = run.awaitEnd();
        feeder.join();
        expectEnd(outcome, 1, report("F6505: READ(f.dat)", NOT_TEXT));
        EXPECT_BYTES(FIFO_JOB_ECHO, fileText(dir / "PELTECHO.FIL"));
    }
    {
        SCOPED_TRACE("standard input a pipe of endless NUL");
        ScratchDir dir(SCRATCH_KIND);
        Process run(dir.path(), {.limit = RUN_LIMIT});
        // Four times what the pipe may hold back; a run still reading after
        // that is one that reads for ever, and times out below.
        const std::string block(65536, '\0');
        for (int i = 0; i < 64 && run.type(block); ++i) {
        }
        RunResult outcome = run.awaitEnd();
        expectEnd(outcome, 1, report("F6505: READ(CON)", NOT_TEXT));
        EXPECT_BYTES("", fileText(dir / "PELTECHO.FIL"));
    }
}

// ---------------------------------------------------------------------------
// A FIFO as the data file.

TEST(FifoDataTest, DataFifoEndsWhenItsWriterCloses) {
    ScratchDir dir(SCRATCH_KIND);
    makeFifo(dir / "f.dat");
    Process run(dir.path(), {.limit = RUN_LIMIT});
    run.type(FIFO_JOB);
    int writer = openFifoWriter(dir / "f.dat");
    ASSERT_GE(writer, 0) << "the program did not open the FIFO";
    // Two rows of the three the job needs.
    const std::string rows = "10 20 30\n5 5 5\n";
    EXPECT_EQ(static_cast<ssize_t>(rows.size()), ::write(writer, rows.data(), rows.size()));
    ::close(writer);
    RunResult outcome = run.awaitEnd();
    expectEnd(outcome, 1, report("F6501: READ(f.dat)", END_OF_FILE));
    EXPECT_BYTES(FIFO_JOB_ECHO, fileText(dir / "PELTECHO.FIL"));
    EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
}

// ---------------------------------------------------------------------------
// The file-size limit and full devices.

TEST(FileSizeLimitTest, ListingPastTheLimitIsNoSpaceWithTheOtherFilesClosed) {
    const WholeRun& whole = bigJobWholeRun();
    constexpr rlim_t limit = 100 * 1024;
    ScratchDir dir(SCRATCH_KIND);
    writeBigTable(dir.path());
    RunResult outcome =
        runProgram(dir.path(), BIG_JOB, {.limit = RUN_LIMIT, .fileSizeLimit = limit});
    expectEnd(outcome, 1, report("F6422: WRITE(out.lst)", NO_SPACE));
    // The listing holds the whole records the limit lets in, cut back to
    // the last of them; the other files are written out and closed.
    std::string listing = maskDateLine(fileText(dir / "out.lst"));
    EXPECT_BYTES(wholeRecordsWithin(whole.listing, limit), listing);
    EXPECT_BYTES(whole.echo, fileText(dir / "PELTECHO.FIL"));
    std::string results = fileText(dir / "PELTOVAR.RES");
    EXPECT_FALSE(results.empty());
    EXPECT_TRUE(results.ends_with(CRLF)) << "the results end inside a record";
    expectStartOf(whole.results, results, "the results");
}

TEST(FileSizeLimitTest, ListingPastTheLimitInTheMiddleOfTheTableLeavesTheCsvFileAsItWas) {
    // 400 rows of 2 columns: the listing meets the limit in the middle of the
    // table, before the CSV file is written.
    constexpr std::size_t rows = 400;
    const std::string job = "Csv job\n1\nrows.dat\nout.lst\n400 2\n0\n\n1 1\n";
    const Launch withCsv = {.arguments = {"--csv", "rows.csv"}, .limit = RUN_LIMIT};
    ScratchDir wholeDir(SCRATCH_KIND);
    writeFile(wholeDir / "rows.dat", repeated("5 5\n", rows));
    RunResult wholeRun = runProgram(wholeDir.path(), job, withCsv);
    ASSERT_EQ(0, wholeRun.exitStatus) << visible(wholeRun.err);
    constexpr rlim_t limit = 16 * 1024;
    ASSERT_GT(referenceFile(wholeDir / "out.lst").size(), limit);

    ScratchDir dir(SCRATCH_KIND);
    writeFile(dir / "rows.dat", repeated("5 5\n", rows));
    writeFile(dir / "rows.csv", CSV_BEFORE);
    Launch limited = withCsv;
    limited.fileSizeLimit = limit;
    RunResult outcome = runProgram(dir.path(), job, limited);
    expectEnd(outcome, 1, report("F6422: WRITE(out.lst)", NO_SPACE));
    expectCsvLeftAsItWas(dir.path(), rows);
}

TEST(FileSizeLimitTest, CsvFilePastTheLimitIsNoSpaceAfterEveryRowIsWritten) {
    // The big job's CSV lines are longer than the other files' records: the
    // CSV file, written after the last row, is the one that meets the limit.
    const Launch withCsv = {.arguments = {"--csv", "rows.csv"}, .limit = RUN_LIMIT};
    ScratchDir wholeDir(SCRATCH_KIND);
    writeBigTable(wholeDir.path());
    RunResult wholeRun = runProgram(wholeDir.path(), BIG_JOB, withCsv);
    ASSERT_EQ(0, wholeRun.exitStatus) << visible(wholeRun.err);
    const std::string wholeCsv = referenceFile(wholeDir / "rows.csv");
    std::size_t otherFiles = 0;
    for (const char* other : {"out.lst", "PELTOVAR.RES", "PELTECHO.FIL"})
        otherFiles = std::max(otherFiles, referenceFile(wholeDir / other).size());
    ASSERT_LT(otherFiles + 2048, wholeCsv.size());
    const rlim_t limit = (otherFiles + wholeCsv.size()) / 2;

    ScratchDir dir(SCRATCH_KIND);
    writeBigTable(dir.path());
    Launch limited = withCsv;
    limited.fileSizeLimit = limit;
    RunResult outcome = runProgram(dir.path(), BIG_JOB, limited);
    expectEnd(outcome, 1, report("F6422: WRITE(rows.csv)", NO_SPACE));
    const std::string csv = fileText(dir / "rows.csv");
    expectStartOf(wholeCsv, csv, "the CSV file");
    EXPECT_GT(lineCount(csv), 1u);
    EXPECT_LT(lineCount(csv), 820u);
    EXPECT_BYTES(referenceFile(wholeDir / "PELTOVAR.RES"), fileText(dir / "PELTOVAR.RES"));
}

TEST(FileSizeLimitTest, EveryFileThatFailsAtTheClosingIsReportedInTheOrderOfClosing) {
    // A fatal stop leaves less than a block in the echo file and the listing:
    // both reach the disk only when the units are closed.
    const std::string job = "Closing job\n0\nout.lst\n2 21\n";
    ScratchDir wholeDir(SCRATCH_KIND);
    RunResult wholeRun = runProgram(wholeDir.path(), job, {.limit = RUN_LIMIT});
    ASSERT_EQ("", wholeRun.err);
    const std::string echo = referenceFile(wholeDir / "PELTECHO.FIL");
    const std::string listing = referenceFile(wholeDir / "out.lst");
    constexpr rlim_t limit = 100;
    ASSERT_GT(echo.size(), limit);
    ASSERT_GT(listing.size(), limit);

    // A console lost on the way changes none of that; its loss is reported
    // after the closing's reports.
    for (bool consoleLost : {false, true}) {
        SCOPED_TRACE(consoleLost ? "console lost" : "console read");
        ScratchDir dir(SCRATCH_KIND);
        RunResult outcome = runProgram(
            dir.path(), job,
            {.console = consoleLost ? Console::outputClosed : Console::pipes,
             .limit = RUN_LIMIT,
             .fileSizeLimit = limit});
        expectEnd(outcome, 1,
                  report("F6422: CLOSE(PELTECHO.FIL)", NO_SPACE) +
                      report("F6422: CLOSE(out.lst)", NO_SPACE) +
                      (consoleLost ? report("F6423: WRITE(CON)", CONSOLE_LOST) : ""));
        EXPECT_BYTES(consoleLost ? "" : wholeRun.out, outcome.out);
        EXPECT_BYTES(wholeRecordsWithin(echo, limit), fileText(dir / "PELTECHO.FIL"));
        EXPECT_BYTES(wholeRecordsWithin(listing, limit), fileText(dir / "out.lst"));
        EXPECT_BYTES("", fileText(dir / "PELTOVAR.RES"));
    }
}

TEST(ConsoleNoSpaceTest, ConsoleOnAFullDeviceIsNoSpaceNotALostConsole) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "this machine has no /dev/full";
    // The listing is discarded, so that only the console meets the limit.
    const std::string job = "Full job\n0\nNUL\n2 3\n0\n\n1 1 2\n10 20 30\n5 5 5\n";
    ScratchDir wholeDir(SCRATCH_KIND);
    RunResult wholeRun = runProgram(wholeDir.path(), job, {.limit = RUN_LIMIT});
    ASSERT_EQ(0, wholeRun.exitStatus) << visible(wholeRun.err);
    const std::string wholeEcho = referenceFile(wholeDir / "PELTECHO.FIL");
    const rlim_t lastBlockLimit = wholeRun.out.size() - 50;
    const struct {
        const char* name;
        std::string outputFile;
        rlim_t fileSizeLimit;
        std::string expectedErr;
        bool filesWritten;  // the echo and results files were opened and written
    } cases[] = {
        // A character device: the console's records are written as they end,
        // and the banner's first one fails before any file is opened.
        {"/dev/full", "/dev/full", RLIM_INFINITY, report("F6422: WRITE(CON)", NO_SPACE), false},
        // A file: the console's output goes out before the echo file is
        // opened, and stops at the limit.
        {"a file that reaches the limit at once", "console.txt", 200,
         report("F6422: WRITE(CON)", NO_SPACE), false},
        // The console's last output goes out when the units are closed, after
        // the warnings of the run's end.
        {"a file that reaches the limit at the closing", "console.txt", lastBlockLimit,
         wholeRun.err + report("F6422: CLOSE(CON)", NO_SPACE), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir(SCRATCH_KIND);
        RunResult outcome = runProgram(
            dir.path(), job,
            {.limit = RUN_LIMIT, .outputFile = c.outputFile, .fileSizeLimit = c.fileSizeLimit});
        expectEnd(outcome, 1, c.expectedErr);
        if (c.outputFile == "console.txt") {
            EXPECT_BYTES(wholeRun.out.substr(0, c.fileSizeLimit), fileText(dir / c.outputFile));
        }
        if (c.filesWritten) {
            EXPECT_BYTES(wholeEcho, fileText(dir / "PELTECHO.FIL"));
            EXPECT_BYTES(referenceFile(wholeDir / "PELTOVAR.RES"), fileText(dir / "PELTOVAR.RES"));
        } else {
            EXPECT_FALSE(fs::exists(dir / "PELTECHO.FIL"));
            EXPECT_FALSE(fs::exists(dir / "PELTOVAR.RES"));
        }
    }
}

}  // namespace
}  // namespace peltovar::testing
