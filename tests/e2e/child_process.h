// End-to-end runs of the built program as a child process: standard input,
// output and error on pipes or a pseudo-terminal, read back while the program
// runs, a limit on how long a run may take, and the bytes its files must hold.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

extern char** environ;

namespace peltovar::e2e {

// A fresh working directory for one run, named peltovar-<kind>-XXXXXX and
// removed with everything in it.
class ScratchDir {
public:
    explicit ScratchDir(std::string_view kind) {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("peltovar-" + std::string(kind) + "-XXXXXX"))
                                  .string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Directories made unwritable by a case get their rights back first.
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A file's bytes; nothing when it cannot be opened.
inline std::optional<std::string> fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The echo file's records: text answers cut or padded to their field,
// integers right-justified in 11 columns after one blank.
inline std::string textRecord(const std::string& text, std::size_t width = 80) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field + "\r\n";
}

inline std::string integerRecord(const std::vector<int>& values) {
    std::string record;
    for (int v : values) {
        std::string digits = std::to_string(v);
        record += " " + std::string(11 - digits.size(), ' ') + digits;
    }
    return record + "\r\n";
}

// A run-time error report as standard error shows it.
inline std::string report(const std::string& head, const std::string& message) {
    return "\r\nrun-time error " + head + "\r\n- " + message + "\r\n";
}

// Expects the file to exist and to hold exactly these bytes; a difference is
// shown at its first offset.
inline void expectFileBytes(const std::string& expected, const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::optional<std::string> actual = fileContents(file);
    ASSERT_TRUE(actual.has_value()) << name << " is missing";
    EXPECT_EQ(expected, *actual) << name << ": "
                                 << peltovar::testing::firstDifference(expected, *actual);
}

// How the program's console is connected. Standard error is always a pipe.
enum class Console {
    pipes,                // standard input and output on pipes
    outputClosed,         // standard output closed before the program starts
    outputWithoutReader,  // standard output a pipe whose reading end is closed
    // Standard input and output on one pseudo-terminal in the usual cooked
    // mode (line editing, echo, CR LF on output), except that Ctrl-Z reaches
    // the program instead of suspending it.
    terminal,
};

struct Launch {
    Console console = Console::pipes;
    // How long a run, and each wait for its output, may take before the
    // program is killed.
    std::chrono::seconds runLimit = std::chrono::seconds(30);
    // The program's environment; null for the test's own.
    char* const* environment = nullptr;
    // With Console::pipes: a file that standard output writes to instead of
    // the pipe (/dev/full, a file in the run's directory); empty for the pipe.
    std::string outputFile{};
    // The largest file the program may write (RLIMIT_FSIZE), in bytes.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// How a run ended and what it wrote.
struct ChildOutcome {
    bool exited = false;
    int exitStatus = -1;  // -1 unless the program exited by itself
    int signal = 0;       // the signal that ended the program, 0 for none
    bool timedOut = false;
    std::string out;  // standard output: at a terminal, every byte the terminal showed
    std::string err;
    long maxRssKb = 0;  // the program's peak resident set
};

// The built program in a directory. The test types to standard input and
// reads standard output and error as they arrive; the program starts with
// the default signal actions and nothing blocked, so that only its own
// handling keeps a signal from ending it.
class ChildProcess {
    using Clock = std::chrono::steady_clock;

public:
    ChildProcess() = default;
    // Starts the program; throws when it cannot (a terminal on a machine
    // without pseudo-terminals included).
    ChildProcess(const std::filesystem::path& dir, const Launch& launch) {
        if (!start(dir, launch)) throw std::system_error(startError_, std::generic_category());
    }
    ~ChildProcess() {
        closeFd(in_);
        closeFd(out_);
        closeFd(err_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False, with the reason in startError(), when a terminal was asked for
    // and the machine has no pseudo-terminals; other failures throw.
    bool start(const std::filesystem::path& dir, const Launch& launch) {
        // Writes to a program that has already ended must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        runLimit_ = launch.runLimit;
        const bool terminal = launch.console == Console::terminal;
        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
        char slaveName[256] = "";
        if (terminal) {
            out_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (out_ < 0 || ::grantpt(out_) != 0 || ::unlockpt(out_) != 0 ||
                ::ptsname_r(out_, slaveName, sizeof slaveName) != 0) {
                startError_ = errno;
                return false;
            }
            // Typing goes to the same terminal; a second descriptor lets the
            // input be given up while the screen is still read.
            in_ = ::fcntl(out_, F_DUPFD_CLOEXEC, 0);
            if (in_ < 0) throw std::runtime_error("fcntl failed");
        } else if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        if (::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        if (launch.console == Console::outputWithoutReader) {
            ::close(out[0]);
            out[0] = -1;
        }
        std::string exe = PELTOVAR_EXE;
        std::string dirText = dir.string();
        char* argv[] = {exe.data(), nullptr};
        char* const* environment = launch.environment ? launch.environment : environ;
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP}) std::signal(s, SIG_DFL);
            if (terminal) {
                ::setsid();
                int slave = ::open(slaveName, O_RDWR);
                if (slave < 0) ::_exit(125);
                ::ioctl(slave, TIOCSCTTY, 0);
                struct termios mode;
                ::tcgetattr(slave, &mode);
                mode.c_iflag |= ICRNL;
                mode.c_oflag |= OPOST | ONLCR;
                mode.c_lflag |= ICANON | ECHO | ISIG;
                mode.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
                mode.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
                ::tcsetattr(slave, TCSANOW, &mode);
                ::dup2(slave, 0);
                ::dup2(slave, 1);
                if (slave > 2) ::close(slave);
            } else {
                ::dup2(in[0], 0);
                if (launch.console == Console::outputClosed) ::close(1);
                else ::dup2(out[1], 1);
            }
            ::dup2(err[1], 2);
            if (::chdir(dirText.c_str()) != 0) ::_exit(126);
            if (!launch.outputFile.empty()) {
                int file = ::open(launch.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (file < 0 || ::dup2(file, 1) < 0) ::_exit(125);
                ::close(file);
            }
            if (launch.fileSizeLimit != RLIM_INFINITY) {
                struct rlimit limit = {launch.fileSizeLimit, launch.fileSizeLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
            }
            ::execve(exe.c_str(), argv, environment);
            ::_exit(127);
        }
        if (!terminal) {
            ::close(in[0]);
            ::close(out[1]);
            in_ = in[1];
            out_ = out[0];
        }
        ::close(err[1]);
        err_ = err[0];
        return true;
    }

    int startError() const { return startError_; }
    pid_t pid() const { return pid_; }

    // Writes the bytes to standard input; false when the program stopped
    // reading before it took them all.
    bool type(std::string_view bytes) {
        while (!bytes.empty()) {
            if (in_ < 0) return false;
            ssize_t n = ::write(in_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // Reads standard output until it holds text; false after the run limit
    // or when the output ends without it.
    bool waitForOutput(std::string_view text) { return waitFrom(text, 0).has_value(); }

    // The same, for text that stands after what the previous call found.
    bool waitForNext(std::string_view text) {
        std::optional<std::size_t> at = waitFrom(text, nextFrom_);
        if (at) nextFrom_ = *at + text.size();
        return at.has_value();
    }

    // The reader of standard output goes away: further console writes meet a
    // broken pipe.
    void closeOutputReader() { closeFd(out_); }

    void sendSignal(int signalNumber) { ::kill(pid_, signalNumber); }

    // Waits for the end of the run with standard input still open, then reads
    // what the program wrote last.
    ChildOutcome awaitEnd() {
        auto deadline = Clock::now() + runLimit_;
        ChildOutcome outcome;
        int status = 0;
        struct rusage usage {};
        for (;;) {
            pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) break;
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::wait4(pid_, &status, 0, &usage);
                outcome.timedOut = true;
                break;
            }
            pump(deadline);
        }
        pid_ = -1;
        // The pipes and the terminal keep what the program wrote last until it is read.
        while ((out_ >= 0 || err_ >= 0) && pump(Clock::now() + std::chrono::seconds(5))) {
        }
        closeFd(in_);
        outcome.exited = WIFEXITED(status);
        outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.out = outText_;
        outcome.err = errText_;
        outcome.maxRssKb = usage.ru_maxrss;
        return outcome;
    }

    // Standard input ends (at a terminal: the test stops typing) and the run
    // goes to its end.
    ChildOutcome finish() {
        closeFd(in_);
        return awaitEnd();
    }

    const std::string& output() const { return outText_; }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // Where text stands in standard output from offset `from` on, read until
    // it arrives; nothing after the run limit or when the output ends.
    std::optional<std::size_t> waitFrom(std::string_view text, std::size_t from) {
        auto deadline = Clock::now() + runLimit_;
        for (;;) {
            std::size_t at = outText_.find(text, from);
            if (at != std::string::npos) return at;
            if (out_ < 0 || !pump(deadline)) return std::nullopt;
        }
    }

    // One round of reading whatever has arrived; false after the deadline or
    // when both streams have ended.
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
        if (::poll(fds, static_cast<nfds_t>(count), 20) < 0 && errno != EINTR) return false;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            bool isOut = fds[i].fd == out_;
            // A terminal reads EIO once the program has closed it.
            if (n <= 0) closeFd(isOut ? out_ : err_);
            else (isOut ? outText_ : errText_).append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    int startError_ = 0;
    std::chrono::seconds runLimit_ = std::chrono::seconds(30);
    std::string outText_;
    std::string errText_;
    std::size_t nextFrom_ = 0;
};

// The whole run with the input typed at once and then ended.
inline ChildOutcome runTyped(const std::filesystem::path& dir, std::string_view input,
                             const Launch& launch = {}) {
    ChildProcess run(dir, launch);
    run.type(input);
    return run.finish();
}

// Expects the run to have ended by itself with the exit status and exactly
// these bytes on standard error.
inline void expectRunEnd(const ChildOutcome& outcome, int exitStatus,
                         const std::string& expectedErr) {
    EXPECT_FALSE(outcome.timedOut) << "the run did not end";
    EXPECT_EQ(0, outcome.signal) << "the program was killed by signal " << outcome.signal;
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(exitStatus, outcome.exitStatus);
    EXPECT_EQ(expectedErr, outcome.err)
        << peltovar::testing::firstDifference(expectedErr, outcome.err);
}

}  // namespace peltovar::e2e
