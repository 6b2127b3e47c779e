// End-to-end faults of files and streams: a full device, openings the system
// refuses, a console whose output is lost, and very large data files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

extern char** environ;

namespace peltovar {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using peltovar::testing::firstDifference;
using peltovar::testing::visible;

const std::string CRLF = "\r\n";
constexpr auto RUN_LIMIT = std::chrono::seconds(60);

// A fresh working directory for one run, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "peltovar-faults-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // Directories made unwritable by a case get their rights back first.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

std::optional<std::string> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The echo file's records: text answers padded to their field, integers
// right-justified in 11 columns after one blank.
std::string textRecord(const std::string& text, std::size_t width = 80) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field + CRLF;
}

std::string integerRecord(const std::vector<int>& values) {
    std::string record;
    for (int v : values) {
        std::string digits = std::to_string(v);
        record += " " + std::string(11 - digits.size(), ' ') + digits;
    }
    return record + CRLF;
}

enum class StandardOutput { pipe, closed, pipeWithoutReader };

struct Outcome {
    bool exited = false;
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
    long maxRssKb = 0;
};

// The built program in a directory, with standard input a pipe that the test
// writes to and standard output and error read back as they arrive.
class ProgramRun {
public:
    ProgramRun(const fs::path& dir, StandardOutput output) {
        // Writes to a program that has already ended must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        if (output == StandardOutput::pipeWithoutReader) {
            ::close(out[0]);
            out[0] = -1;
        }
        std::string exe = PELTOVAR_EXE;
        std::string dirText = dir.string();
        char* argv[] = {exe.data(), nullptr};
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
            dup2(in[0], 0);
            dup2(err[1], 2);
            if (output == StandardOutput::closed) ::close(1);
            else dup2(out[1], 1);
            if (chdir(dirText.c_str()) != 0) _exit(126);
            execve(exe.c_str(), argv, environ);
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~ProgramRun() {
        closeFd(in_);
        closeFd(out_);
        closeFd(err_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void type(std::string_view text) {
        while (!text.empty() && in_ >= 0) {
            ssize_t n = ::write(in_, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the program has stopped reading
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads standard output until it holds text; false after the time limit
    // or when the output ends without it.
    bool waitForOutput(std::string_view text) {
        auto deadline = Clock::now() + RUN_LIMIT;
        while (outText_.find(text) == std::string::npos) {
            if (out_ < 0 || !pump(deadline)) return outText_.find(text) != std::string::npos;
        }
        return true;
    }

    // The reader of standard output goes away: further console writes meet a broken pipe.
    void closeOutputReader() { closeFd(out_); }

    Outcome finish() {
        closeFd(in_);
        auto deadline = Clock::now() + RUN_LIMIT;
        while ((out_ >= 0 || err_ >= 0) && pump(deadline)) {
        }
        Outcome outcome;
        int status = 0;
        struct rusage usage {};
        for (;;) {
            pid_t done = wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) break;
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                wait4(pid_, &status, 0, &usage);
                outcome.timedOut = true;
                break;
            }
            usleep(2000);
        }
        pid_ = -1;
        outcome.exited = WIFEXITED(status);
        outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.out = outText_;
        outcome.err = errText_;
        outcome.maxRssKb = usage.ru_maxrss;
        return outcome;
    }

    const std::string& output() const { return outText_; }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // One round of reading whatever has arrived; false after the deadline or
    // when both streams have ended.
    bool pump(Clock::time_point deadline) {
        if (Clock::now() > deadline) return false;
        struct pollfd fds[2];
        int count = 0;
        for (int fd : {out_, err_})
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        if (count == 0) return false;
        if (poll(fds, static_cast<nfds_t>(count), 100) < 0 && errno != EINTR) return false;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            bool isOut = fds[i].fd == out_;
            if (n <= 0) {
                closeFd(isOut ? out_ : err_);
            } else {
                (isOut ? outText_ : errText_).append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string outText_;
    std::string errText_;
};

Outcome runJob(const fs::path& dir, const std::string& input,
               StandardOutput output = StandardOutput::pipe) {
    ProgramRun run(dir, output);
    run.type(input);
    return run.finish();
}

std::string report(const std::string& head, const std::string& message) {
    return CRLF + "run-time error " + head + CRLF + "- " + message + CRLF;
}

void expectBytes(const std::string& expected, const std::optional<std::string>& actual,
                 const std::string& what) {
    ASSERT_TRUE(actual.has_value()) << what << " is missing";
    EXPECT_EQ(expected, *actual) << what << ": " << firstDifference(expected, *actual);
}

void expectErrorEnd(const Outcome& outcome, const std::string& expectedErr) {
    EXPECT_FALSE(outcome.timedOut) << "the run did not end";
    EXPECT_EQ(0, outcome.signal) << "the program was killed by signal " << outcome.signal;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(1, outcome.exitStatus);
    EXPECT_EQ(expectedErr, outcome.err) << firstDifference(expectedErr, outcome.err);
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
        ScratchDir dir;
        Outcome outcome = runJob(dir.path(), c.input);
        expectErrorEnd(outcome, c.expectedErr);
        expectBytes(c.expectedEcho, fileBytes(dir / "PELTECHO.FIL"), "PELTECHO.FIL");
        expectBytes("", fileBytes(dir / "PELTOVAR.RES"), "PELTOVAR.RES");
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
        Outcome outcome = runJob(dir.path(), c.input);
        expectErrorEnd(outcome, c.expectedErr);
        expectBytes(c.expectedEcho, fileBytes(dir / "PELTECHO.FIL"), "PELTECHO.FIL");
        expectBytes("", fileBytes(dir / "PELTOVAR.RES"), "PELTOVAR.RES");
        EXPECT_FALSE(fs::exists(dir / "out.lst")) << "nothing is opened after a failed opening";
    }
}

TEST(FileFaultTest, OpeningADirectoryOrAMissingFileReportsTheNameWithoutBlanks) {
    ScratchDir dir;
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
    ScratchDir dir;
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
// A console whose output is lost.

const std::string CONSOLE_LOST =
    report("F6423: WRITE(CON)", "console output lost (standard output closed or broken pipe)");

struct LostOutputCase {
    const char* name;
    StandardOutput output;
};

const LostOutputCase LOST_FROM_THE_START[] = {
    {"standard output closed", StandardOutput::closed},
    {"standard output a pipe without reader", StandardOutput::pipeWithoutReader},
};

TEST(ConsoleLossTest, OutputLostFromTheStartEndsTheRunWithTheConsoleReport) {
    for (const LostOutputCase& c : LOST_FROM_THE_START) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Outcome outcome = runJob(dir.path(), keyboardJob("out.lst"), c.output);
        expectErrorEnd(outcome, CONSOLE_LOST);
        EXPECT_FALSE(fs::exists(dir / "out.lst")) << "the dialog never got to the listing";
    }
}

TEST(ConsoleLossTest, OutputLostAtTheBannerLeavesNoFileBehind) {
    for (const LostOutputCase& c : LOST_FROM_THE_START) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        Outcome outcome = runJob(dir.path(), keyboardJob("out.lst"), c.output);
        EXPECT_EQ(1, outcome.exitStatus);
        // The banner's records are written as they end, in the run's first step,
        // before the echo and results files are opened: the failed write of its
        // first record ends the run before either file exists.
        EXPECT_FALSE(fs::exists(dir / "PELTECHO.FIL"));
        EXPECT_FALSE(fs::exists(dir / "PELTOVAR.RES"));
    }
}

TEST(ConsoleLossTest, ReaderGoneDuringTheDialogEndsTheRunWithEveryFileClosed) {
    ScratchDir dir;
    ProgramRun run(dir.path(), StandardOutput::pipe);
    ASSERT_TRUE(run.waitForOutput("Enter title of job - ")) << visible(run.output());
    run.type("Lost console\n0\n");
    ASSERT_TRUE(run.waitForOutput("Enter name of output file                  - "))
        << visible(run.output());
    // The listing's name is read and the listing opened; the next prompt meets
    // the broken pipe.
    run.closeOutputReader();
    run.type("out.lst\n2 3\n0\n");
    Outcome outcome = run.finish();
    expectErrorEnd(outcome, CONSOLE_LOST);
    expectBytes(textRecord("Lost console") + integerRecord({0}) + textRecord("out.lst"),
                fileBytes(dir / "PELTECHO.FIL"), "PELTECHO.FIL");
    expectBytes("", fileBytes(dir / "out.lst"), "out.lst");
    expectBytes("", fileBytes(dir / "PELTOVAR.RES"), "PELTOVAR.RES");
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
            ScratchDir dir;
            writeRepeated(dir / c.fileName, c.piece, size, c.tail);
            Outcome outcome = runJob(dir.path(), std::string("Large job\n1\n") + c.fileName +
                                                     "\nout.lst\n2 3\n0\n\n1 1 2\n");
            expectErrorEnd(outcome, c.expectedErr);
            expectBytes("", fileBytes(dir / "PELTOVAR.RES"), "PELTOVAR.RES");
            rssKb[size == BIG_FILE_BYTES] = outcome.maxRssKb;
        }
        EXPECT_LT(rssKb[1] - rssKb[0], RSS_GROWTH_LIMIT_KB) << "peak resident set growth in KB";
    }
}

}  // namespace
}  // namespace peltovar
