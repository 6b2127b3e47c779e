// End-to-end interrupted runs: SIGINT, SIGTERM and SIGHUP while the program
// waits for an answer end the run in order, with every file written out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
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
constexpr auto RUN_LIMIT = std::chrono::seconds(30);

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "peltovar-signals-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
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

// The listing's date and time line differs between two runs: its digits are masked.
std::string withoutDateDigits(std::string listing) {
    std::size_t at = listing.find("Date: ");
    if (at == std::string::npos) return listing;
    std::size_t end = listing.find('\r', at);
    for (std::size_t i = at; i < end && i < listing.size(); ++i)
        if (listing[i] >= '0' && listing[i] <= '9') listing[i] = '#';
    return listing;
}

struct Outcome {
    bool exited = false;
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// The built program with standard input a pipe held open by the test, so that
// it waits in a read until the signal comes.
class ProgramRun {
public:
    explicit ProgramRun(const fs::path& dir) {
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2], err[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        std::string exe = PELTOVAR_EXE;
        std::string dirText = dir.string();
        char* argv[] = {exe.data(), nullptr};
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // The program starts with the default actions and nothing blocked, so
            // that only its own handling keeps a signal from ending it.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
            dup2(in[0], 0);
            dup2(out[1], 1);
            dup2(err[1], 2);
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
        while (!text.empty()) {
            ssize_t n = ::write(in_, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    bool waitForOutput(std::string_view text) {
        auto deadline = Clock::now() + RUN_LIMIT;
        while (outText_.find(text) == std::string::npos)
            if (out_ < 0 || !pump(deadline)) return outText_.find(text) != std::string::npos;
        return true;
    }

    // Waits until the program sleeps in its read: the prompt has been seen, so
    // the next sleep is the read that waits for the answer.
    void waitUntilBlocked() {
        auto deadline = Clock::now() + std::chrono::seconds(5);
        std::string statPath = "/proc/" + std::to_string(pid_) + "/stat";
        while (Clock::now() < deadline) {
            std::optional<std::string> stat = fileBytes(statPath);
            if (!stat) break;
            std::size_t paren = stat->rfind(')');
            if (paren != std::string::npos && paren + 2 < stat->size() && (*stat)[paren + 2] == 'S')
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    void sendSignal(int signalNumber) { kill(pid_, signalNumber); }

    // Waits for the end of the run with standard input still open.
    Outcome waitForEnd() {
        auto deadline = Clock::now() + RUN_LIMIT;
        Outcome outcome;
        int status = 0;
        for (;;) {
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) break;
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                outcome.timedOut = true;
                break;
            }
            pump(deadline);
        }
        pid_ = -1;
        while ((out_ >= 0 || err_ >= 0) && pump(Clock::now() + std::chrono::seconds(5))) {
        }
        closeFd(in_);
        outcome.exited = WIFEXITED(status);
        outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.out = outText_;
        outcome.err = errText_;
        return outcome;
    }

    // Standard input ends and the run goes to its end.
    Outcome finish() {
        closeFd(in_);
        return waitForEnd();
    }

    const std::string& output() const { return outText_; }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    bool pump(Clock::time_point deadline) {
        if (Clock::now() > deadline) return false;
        struct pollfd fds[2];
        int count = 0;
        for (int fd : {out_, err_})
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        }
        if (poll(fds, static_cast<nfds_t>(count), 20) < 0 && errno != EINTR) return false;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            bool isOut = fds[i].fd == out_;
            if (n <= 0) closeFd(isOut ? out_ : err_);
            else (isOut ? outText_ : errText_).append(buffer, static_cast<std::size_t>(n));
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

const std::string INTERRUPTED =
    CRLF + "run-time error F6424: READ(CON)" + CRLF + "- run interrupted by a signal" + CRLF;

const std::string DIALOG_ANSWERS = "Signal job\n0\nout.lst\n";
const std::string DIALOG_ECHO =
    textRecord("Signal job") + integerRecord({0}) + textRecord("out.lst");
const std::string JOB_ANSWERS = DIALOG_ANSWERS + "2 3\n0\n\n1 1 2\n10 20 30\n";
const std::string ROWS_PROMPT = " Row   2" + CRLF + " ";
const std::string DISTRIBUTION_ECHO = std::string(8, ' ') + "1.000000000000000" +
                                      std::string(8, ' ') + "1.000000000000000" +
                                      std::string(8, ' ') + "2.000000000000000" + CRLF;
const std::string ROW_ONE_ECHO = integerRecord({10, 20, 30});
const std::string JOB_ECHO = DIALOG_ECHO + integerRecord({2, 3}) + integerRecord({0}) +
                             textRecord("", 40) + DISTRIBUTION_ECHO + ROW_ONE_ECHO;

// The listing of the whole job cut after the last record written before the
// table is read: the line with the sum of the probabilities.
std::string listingBeforeTheTable() {
    ScratchDir dir;
    ProgramRun run(dir.path());
    run.type(JOB_ANSWERS + "5 5 5\n");
    Outcome outcome = run.finish();
    EXPECT_EQ(0, outcome.exitStatus) << visible(outcome.err);
    std::string listing = withoutDateDigits(fileBytes(dir / "out.lst").value_or(""));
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

void expectInterruptedEnd(const Outcome& outcome, int signalNumber) {
    EXPECT_FALSE(outcome.timedOut) << "the run did not end after the signal";
    EXPECT_EQ(0, outcome.signal) << "the program was killed by signal " << outcome.signal;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(128 + signalNumber, outcome.exitStatus);
    EXPECT_EQ(INTERRUPTED, outcome.err) << firstDifference(INTERRUPTED, outcome.err);
}

void expectBytes(const std::string& expected, const std::optional<std::string>& actual,
                 const std::string& what) {
    ASSERT_TRUE(actual.has_value()) << what << " is missing";
    EXPECT_EQ(expected, *actual) << what << ": " << firstDifference(expected, *actual);
}

TEST(InterruptTest, SignalDuringTheDialogEndsTheRunWithTheAnswersSoFar) {
    for (const SignalCase& c : SIGNALS) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ProgramRun run(dir.path());
        run.type(DIALOG_ANSWERS);
        const std::string prompt = "Enter number of rows and columns           - ";
        ASSERT_TRUE(run.waitForOutput(prompt)) << visible(run.output());
        run.waitUntilBlocked();
        run.sendSignal(c.signalNumber);
        Outcome outcome = run.waitForEnd();
        expectInterruptedEnd(outcome, c.signalNumber);
        expectBytes(DIALOG_ECHO, fileBytes(dir / "PELTECHO.FIL"), "PELTECHO.FIL");
        expectBytes("", fileBytes(dir / "out.lst"), "out.lst");
        expectBytes("", fileBytes(dir / "PELTOVAR.RES"), "PELTOVAR.RES");
        // The prompt's line, left open, is ended when the console is closed.
        std::string tail = prompt + CRLF;
        ASSERT_GE(outcome.out.size(), tail.size());
        EXPECT_EQ(tail, outcome.out.substr(outcome.out.size() - tail.size()))
            << visible(outcome.out);
    }
}

TEST(InterruptTest, SignalWhileRowsAreTypedEndsTheRunWithTheListingWrittenOut) {
    const std::string expectedListing = listingBeforeTheTable();
    for (const SignalCase& c : SIGNALS) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ProgramRun run(dir.path());
        run.type(JOB_ANSWERS);
        ASSERT_TRUE(run.waitForOutput(ROWS_PROMPT)) << visible(run.output());
        run.waitUntilBlocked();
        run.sendSignal(c.signalNumber);
        Outcome outcome = run.waitForEnd();
        expectInterruptedEnd(outcome, c.signalNumber);
        expectBytes(JOB_ECHO, fileBytes(dir / "PELTECHO.FIL"), "PELTECHO.FIL");
        // The listing's last block, short of 1,024 bytes, reaches the disk at the close.
        std::string listing = withoutDateDigits(fileBytes(dir / "out.lst").value_or(""));
        EXPECT_EQ(expectedListing, listing) << firstDifference(expectedListing, listing);
        expectBytes("", fileBytes(dir / "PELTOVAR.RES"), "PELTOVAR.RES");
        std::string tail = ROWS_PROMPT + CRLF;
        ASSERT_GE(outcome.out.size(), tail.size());
        EXPECT_EQ(tail, outcome.out.substr(outcome.out.size() - tail.size()))
            << visible(outcome.out);
    }
}

}  // namespace
}  // namespace peltovar
