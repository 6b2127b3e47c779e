// The one process runner of the tests.
#include "tests/e2e/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "tests/test_support.h"

// Runs the program under test as a child process, with its standard streams on pipes, files or a
// pseudo-terminal, and gathers its output, errors and way of ending. The constructor prepares the
// descriptors and forks; type, waitFor and awaitEnd then move output along through pump, which
// appends to out_ and err_, so that neither side stays blocked on a full pipe. A descriptor of -1
// stands for a closed stream, and pid_ becomes -1 once awaitEnd has reaped the child. A test ends
// a run with finish, or with awaitEnd if unreadTypedInput is to follow. runTool is a separate path
// that sends a tool's output to files and so needs no pumping.
extern char** environ;

namespace peltovar::testing {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Resetting to -1 makes a second close harmless; the old number could by then belong to another
// open file.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads errno, so call it directly after the failed call, before anything else can change it.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A regular file holding `bytes`, already unlinked, positioned at its start.
int inputFileWith(std::string_view bytes) {
    // mkostemp writes the chosen name over the X's in place, so the pattern must be a writable
    // string, and afterwards it is the name to unlink.
    std::string pattern = (fs::temp_directory_path() / "peltovar-input-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail("mkostemp");
    ::unlink(pattern.c_str());
    // A write may take only part of the bytes; the rest is offered again until nothing is left.
    for (std::string_view left = bytes; !left.empty();) {
        const ssize_t n = ::write(fd, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write");
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    // The child inherits this descriptor with its offset. Without the rewind its first read would
    // already be at the end of the file.
    if (::lseek(fd, 0, SEEK_SET) != 0) fail("lseek");
    return fd;
}

}  // namespace

ScratchDir::ScratchDir(std::string_view kind) {
    std::string name = "peltovar-";
    name += kind;
    name += "-XXXXXX";
    std::string pattern = (fs::temp_directory_path() / name).string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
}

// Owner permissions are added entry by entry, before the iterator steps into a directory, so that
// files or directories a test has locked can still be removed. Errors go to ec because a
// destructor must not throw.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

Process::Process(const fs::path& dir, const Launch& launch) : limit_(launch.limit) {
    // Writes to a program that has already ended must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    const bool terminal = launch.console == Console::terminal;
    // Ends that a launch does not need stay -1, and closeFd passes over them later.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    char slaveName[256] = "";
    if (terminal) {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process itself.
        outFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (outFd_ < 0 || ::grantpt(outFd_) != 0 || ::unlockpt(outFd_) != 0 ||
            ::ptsname_r(outFd_, slaveName, sizeof slaveName) != 0) {
            // A missing terminal is recorded rather than thrown, and no program is started. The
            // other setup failures throw.
            startError_ = std::string("posix_openpt: ") + std::strerror(errno);
            closeFd(outFd_);
            return;
        }
        // Typing goes to the same terminal; a second descriptor lets the input
        // be given up while the screen is still read.
        inFd_ = ::fcntl(outFd_, F_DUPFD_CLOEXEC, 0);
        if (inFd_ < 0) fail("fcntl");
        terminalName_ = slaveName;
    } else {
        // An input path wins over Console::inputFile. Relative names are taken from the run's
        // directory, as the test process does not change into it.
        if (!launch.inputPath.empty()) {
            in[0] = ::open((dir / launch.inputPath).c_str(), O_RDONLY | O_CLOEXEC);
            if (in[0] < 0) fail("open");
        } else if (launch.console == Console::inputFile) {
            in[0] = inputFileWith(launch.inputFile);
        } else if (::pipe2(in, O_CLOEXEC) != 0) fail("pipe2");
        if (!launch.outputFile.empty()) {
            out[1] = ::open((dir / launch.outputFile).c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (out[1] < 0) fail("open");
        } else if (::pipe2(out, O_CLOEXEC) != 0) {
            fail("pipe2");
        }
    }
    // Errors have their own pipe or file even in a terminal run, so they never mix with the screen
    // text.
    if (!launch.errorFile.empty()) {
        err[1] = ::open((dir / launch.errorFile).c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | (launch.errorAppend ? O_APPEND : O_TRUNC),
                        0644);
        if (err[1] < 0) fail("open");
    } else if (::pipe2(err, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    // Closed before the fork, so no process holds a read end and the program's first write to its
    // output meets a broken pipe.
    if (launch.console == Console::outputWithoutReader) closeFd(out[0]);

    // argv and envp point into these strings, which must therefore stay alive and unchanged until
    // the exec.
    std::vector<std::string> argText{PELTOVAR_EXE};
    argText.insert(argText.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText = launch.environment;
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    // An empty environment in the launch means the test's own is inherited, not that the program
    // gets none.
    char* const* environment = launch.environment.empty() ? environ : envp.data();
    const std::string dirText = dir.string();

    pid_ = ::fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // Blocked and ignored signals outlive an exec. Without this reset the program would start
        // with SIGPIPE ignored, as set above for the test.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGXFSZ})
            std::signal(s, SIG_DFL);
        if (terminal) {
            ::setsid();
            // The child must lead a new session before TIOCSCTTY can make this its controlling
            // terminal, which is what turns a typed interrupt character into a signal.
            const int slave = ::open(slaveName, O_RDWR);
            if (slave < 0) ::_exit(125);
            ::ioctl(slave, TIOCSCTTY, 0);
            struct termios mode;
            ::tcgetattr(slave, &mode);
            // A typed "\r" reaches the program as "\n", and its "\n" reaches the screen as "\r\n".
            // unreadTypedInput relies on the first of these.
            mode.c_iflag |= ICRNL;
            mode.c_oflag |= OPOST | ONLCR;
            mode.c_lflag |= ICANON | ECHO | ISIG;
            // With the suspend character disabled, that byte arrives as ordinary input instead of
            // stopping the program.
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
            // Here descriptor 1 does not exist at all, unlike outputWithoutReader, where it is a
            // pipe that nobody reads.
            if (launch.console == Console::outputClosed) ::close(1);
            else ::dup2(out[1], 1);
        }
        ::dup2(err[1], 2);
        // Setup failures show up as exit statuses: 126 for the directory, 125 for the terminal or
        // a limit, 127 for the exec. _exit keeps the child from running the test's exit handlers
        // or flushing its copied buffers.
        if (::chdir(dirText.c_str()) != 0) ::_exit(126);
        // Limits are set after the fork so that they bind the program and not the test.
        const struct rlimit fileSize = {launch.fileSizeLimit, launch.fileSizeLimit};
        if (launch.fileSizeLimit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            ::_exit(125);
        const struct rlimit addressSpace = {launch.addressSpaceLimit, launch.addressSpaceLimit};
        if (launch.addressSpaceLimit != RLIM_INFINITY &&
            ::setrlimit(RLIMIT_AS, &addressSpace) != 0)
            ::_exit(125);
        ::execve(argv[0], argv.data(), environment);
        ::_exit(127);
    }
    // The parent must drop its copies of the child's ends: while it held a write end, the output
    // would never reach its end. With file input in[1] is -1, so there is nothing to type into.
    if (!terminal) {
        closeFd(in[0]);
        closeFd(out[1]);
        inFd_ = in[1];
        outFd_ = out[0];
    }
    closeFd(err[1]);
    errFd_ = err[0];
    // Typing waits for room in the pipe while the output is read.
    if (inFd_ >= 0) ::fcntl(inFd_, F_SETFL, ::fcntl(inFd_, F_GETFL) | O_NONBLOCK);
}

// After awaitEnd pid_ is -1, so a reaped process number, which the system may have reused, is not
// signalled. A run abandoned midway is killed and reaped here.
Process::~Process() {
    closeFd(inFd_);
    closeFd(outFd_);
    closeFd(errFd_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

// Returns false if the input is closed, the time limit passes or the program no longer reads.
// Partial writes are normal: if a pipe takes 65536 of 100000 bytes, the other 34464 are offered in
// later rounds.
bool Process::type(std::string_view bytes) {
    const auto deadline = Clock::now() + limit_;
    while (!bytes.empty()) {
        if (inFd_ < 0 || Clock::now() > deadline) return false;
        const ssize_t n = ::write(inFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The program has not taken what was typed: read what it wrote meanwhile.
            if (!pump(deadline)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// The state letter of /proc/<pid>/stat ('R' running, 'S' asleep in a wait,
// 'Z' ended); 0 when it cannot be read.
char processState(pid_t pid) {
    std::string stat = fileText(fs::path("/proc") / std::to_string(pid) / "stat");
    // The command name stands in parentheses and may itself hold spaces or ')', so the last ')'
    // counts. In "42 (a) b) S 1" it is at index 8, and the state 'S' at index 10.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

}  // namespace

// Output that has arrived may still be on its way out of the program's
// write call (a sanitizer's bookkeeping after the call widens that moment).
// Whatever the test does next (a signal, typing) is meant for the wait that
// follows, so the program is given until it sleeps in a system call again.
void Process::settle() {
    if (pid_ <= 0) return;
    // This wait has its own short bound and gives up silently; waitFor still reports the text as
    // found.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < deadline) {
        const char state = processState(pid_);
        if (state == 'S' || state == 'Z' || state == '\0') return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Each search starts behind the previous match, so a repeated prompt must appear again. With
// "Name? Name? " in out_, the first wait for "Name? " moves found_ to 6 and the second to 12. A
// failed wait leaves found_ alone.
bool Process::waitFor(std::string_view text) {
    const auto deadline = Clock::now() + limit_;
    for (;;) {
        const std::size_t at = out_.find(text, found_);
        if (at != std::string::npos) {
            found_ = at + text.size();
            settle();
            return true;
        }
        if (outFd_ < 0 || !pump(deadline)) return false;
    }
}

void Process::closeOutputReader() { closeFd(outFd_); }

void Process::signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
}

// On a pipe, closing the input gives the program its end of file. A terminal stays open through
// outFd_, so there it brings neither an end of file nor a hangup.
RunResult Process::finish() {
    closeFd(inFd_);
    return awaitEnd();
}

// Polls instead of blocking in wait4, because a program stuck on a full pipe can end only if its
// output is being read. At the limit it is killed and timedOut is set.
RunResult Process::awaitEnd() {
    RunResult result;
    if (pid_ <= 0) return result;
    const auto deadline = Clock::now() + limit_;
    int status = 0;
    struct rusage usage {};
    for (;;) {
        if (::wait4(pid_, &status, WNOHANG, &usage) == pid_) break;
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::wait4(pid_, &status, 0, &usage);
            result.timedOut = true;
            break;
        }
        // pump returns false at once when both streams have ended but the process lives on; the
        // sleep keeps that from becoming a busy loop.
        if (!pump(deadline)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    ended_ = true;
    // The pipes and the terminal keep what the program wrote last until it is read.
    while ((outFd_ >= 0 || errFd_ >= 0) && pump(Clock::now() + std::chrono::seconds(5))) {
    }
    // A terminal's typing side is kept until the test is done with it: the
    // terminal lasts while it is open (see unreadTypedInput).
    if (terminalName_.empty()) closeFd(inFd_);
    // exitStatus is -1 unless the program exited by itself, and signal is 0 unless a signal ended
    // it.
    result.exited = WIFEXITED(status);
    result.exitStatus = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = out_;
    result.err = err_;
    result.maxRssKb = usage.ru_maxrss;
    return result;
}

// Returns the typed lines the program left unread, by typing a mark behind them and reading the
// terminal up to it. If "5 5\r" was left over, the reader gets "5 5\n" and then the mark, and "5
// 5\n" is returned. It needs inFd_ still open, so the run must end through awaitEnd, not finish.
std::string Process::unreadTypedInput() {
    if (terminalName_.empty() || inFd_ < 0 || pid_ > 0) {
        ADD_FAILURE() << "unreadTypedInput: no terminal, or the run has not ended";
        return {};
    }
    const int reader = ::open(terminalName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) fail("open");
    const std::string mark = "-- typed after the end --";
    std::string unread;
    if (!type(mark + "\r")) ADD_FAILURE() << "the mark could not be typed";
    // In the terminal's cooked mode each read gives one line.
    const auto deadline = Clock::now() + limit_;
    for (;;) {
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the mark typed after the end did not arrive";
            break;
        }
        struct pollfd ready = {reader, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n <= 0) continue;
        const std::string line(buffer, static_cast<std::size_t>(n));
        if (line == mark + "\n") break;
        unread += line;
    }
    ::close(reader);
    closeFd(inFd_);
    return unread;
}

// One round of reading whatever has arrived; false after the deadline or
// when both streams have ended.
bool Process::pump(Clock::time_point deadline) {
    // True means only that the caller may go on, not that anything was read: a quiet round returns
    // true after about 20 ms.
    if (Clock::now() > deadline) return false;
    struct pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {outFd_, errFd_})
        if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (count == 0) return false;
    if (::poll(fds, count, 20) < 0 && errno != EINTR) return false;
    for (nfds_t i = 0; i < count; ++i) {
        // Once the writer is gone, poll may report POLLHUP without POLLIN. The read must still
        // happen, as its result of 0 is what closes the stream here.
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        // On a terminal outFd_ shares its non-blocking mode with inFd_, its duplicate, so EAGAIN
        // can occur and does not mean the end.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        const bool isOut = fds[i].fd == outFd_;
        // A terminal reads EIO once the program has closed it.
        if (n <= 0) closeFd(isOut ? outFd_ : errFd_);
        else (isOut ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The result of type is not used: a program may rightly end before taking all its input, and the
// RunResult tells how it went.
RunResult runProgram(const fs::path& dir, std::string_view input, Launch launch) {
    if (launch.console == Console::inputFile) launch.inputFile = std::string(input);
    Process run(dir, launch);
    if (launch.console != Console::inputFile) run.type(input);
    return run.finish();
}

// Timeout and signal are checked first because a killed run also has exit status -1, and their
// messages give the reason.
void expectEnd(const RunResult& result, int exitStatus, std::string_view err) {
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(0, result.signal) << "the program was killed by signal " << result.signal;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(exitStatus, result.exitStatus);
    EXPECT_BYTES(withoutPlace(std::string(err)), withoutPlace(result.err));
}

// arguments[0] must be a path to the tool, since posix_spawn does not search PATH. Returns the
// exit status, or -1 if the tool could not be started, ran past the limit or was ended by a
// signal.
int runTool(const std::vector<std::string>& arguments, const fs::path& output,
            const fs::path& errors, std::chrono::seconds limit) {
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& a : texts) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, 0 means still running, so the loop ends as soon as the tool has been reaped.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace peltovar::testing
