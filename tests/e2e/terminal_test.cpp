// End-to-end sessions at a real terminal: the program on a pseudo-terminal,
// answers typed after their prompts, and the screen a person sees.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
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
constexpr char CTRL_Z = '\x1a';
constexpr char CTRL_C = '\x03';

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "peltovar-terminal-XXXXXX").string();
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

std::string padded(const std::string& text, std::size_t width) {
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

// The child's environment: the test's own, with every locale variable removed
// and the given ones added.
class Environment {
public:
    explicit Environment(const std::vector<std::string>& settings) {
        for (char** e = environ; *e; ++e) {
            std::string_view entry(*e);
            if (entry.starts_with("LC_") || entry.starts_with("LANG=") ||
                entry.starts_with("LANGUAGE="))
                continue;
            entries_.emplace_back(entry);
        }
        for (const std::string& s : settings) entries_.push_back(s);
        for (std::string& s : entries_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

struct Outcome {
    bool exited = false;
    int exitStatus = -1;
    int signal = 0;
    bool timedOut = false;
    std::string screenBytes;  // everything the terminal received
    std::string err;
};

// The program with standard input and output on one pseudo-terminal, the
// terminal in the usual cooked mode (line editing, echo, CR LF on output),
// except that Ctrl-Z reaches the program instead of suspending it.
class TerminalSession {
public:
    // False when the machine has no pseudo-terminals.
    bool start(const fs::path& dir, const std::vector<std::string>& settings) {
        std::signal(SIGPIPE, SIG_IGN);
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0) return false;
        char slaveName[256];
        if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
            ptsname_r(master_, slaveName, sizeof slaveName) != 0)
            return false;
        int err[2];
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        Environment environment(settings);
        std::string exe = PELTOVAR_EXE;
        std::string dirText = dir.string();
        char* argv[] = {exe.data(), nullptr};
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTSTP}) std::signal(s, SIG_DFL);
            setsid();
            int slave = open(slaveName, O_RDWR);
            if (slave < 0) _exit(125);
            ioctl(slave, TIOCSCTTY, 0);
            struct termios mode;
            tcgetattr(slave, &mode);
            mode.c_iflag |= ICRNL;
            mode.c_oflag |= OPOST | ONLCR;
            mode.c_lflag |= ICANON | ECHO | ISIG;
            mode.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
            mode.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
            tcsetattr(slave, TCSANOW, &mode);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(err[1], 2);
            if (slave > 2) ::close(slave);
            if (chdir(dirText.c_str()) != 0) _exit(126);
            execve(exe.c_str(), argv, environment.get());
            _exit(127);
        }
        ::close(err[1]);
        err_ = err[0];
        return true;
    }
    TerminalSession() = default;
    ~TerminalSession() {
        closeFd(master_);
        closeFd(err_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Reads what the terminal shows until text appears after the previous
    // match; false after the time limit or when the session ends without it.
    bool waitFor(std::string_view text) {
        auto deadline = Clock::now() + RUN_LIMIT;
        for (;;) {
            std::size_t at = screen_.find(text, searchFrom_);
            if (at != std::string::npos) {
                searchFrom_ = at + text.size();
                return true;
            }
            if (master_ < 0 || !pump(deadline)) return false;
        }
    }

    // Types a line and presses Enter.
    void typeLine(std::string_view line) { typeBytes(std::string(line) + "\r"); }

    void typeBytes(std::string_view bytes) {
        while (!bytes.empty() && master_ >= 0) {
            ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    Outcome finish() {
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
        // The terminal keeps what the program wrote last until it is read.
        while ((master_ >= 0 || err_ >= 0) && pump(Clock::now() + std::chrono::seconds(5))) {
        }
        outcome.exited = WIFEXITED(status);
        outcome.exitStatus = outcome.exited ? WEXITSTATUS(status) : -1;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.screenBytes = screen_;
        outcome.err = errText_;
        return outcome;
    }

    const std::string& screenBytes() const { return screen_; }

private:
    static void closeFd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    bool pump(Clock::time_point deadline) {
        if (Clock::now() > deadline) return false;
        struct pollfd fds[2];
        int count = 0;
        for (int fd : {master_, err_})
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        if (count == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        }
        if (poll(fds, static_cast<nfds_t>(count), 20) < 0 && errno != EINTR) return false;
        for (int i = 0; i < count; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            bool isMaster = fds[i].fd == master_;
            // The master reads EIO once the program has closed the terminal.
            if (n <= 0) closeFd(isMaster ? master_ : err_);
            else (isMaster ? screen_ : errText_).append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int err_ = -1;
    std::string screen_;
    std::size_t searchFrom_ = 0;
    std::string errText_;
};

#define START_SESSION(session, dir, ...)                                               \
    do {                                                                               \
        if (!(session).start((dir), __VA_ARGS__))                                      \
            GTEST_SKIP() << "this machine has no pseudo-terminals (posix_openpt: "     \
                         << std::strerror(errno) << ")";                               \
    } while (false)

// The lines of a screen fed with the bytes a terminal received: CR goes to the
// start of the line, LF to the next line, other bytes are written in place.
std::vector<std::string> screenLines(const std::string& bytes) {
    std::vector<std::string> lines(1);
    std::size_t row = 0, column = 0;
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            if (++row == lines.size()) lines.emplace_back();
        } else if (c == '\b') {
            if (column > 0) --column;
        } else {
            std::string& line = lines[row];
            if (line.size() <= column) line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return lines;
}

// Expects the lines of block to stand one after another on the screen.
void expectLines(const std::vector<std::string>& screen, const std::vector<std::string>& block) {
    std::size_t first = 0;
    while (first < screen.size() && screen[first] != block.front()) ++first;
    std::string shown;
    for (const std::string& line : screen) shown += "[" + visible(line) + "]\n";
    ASSERT_LT(first, screen.size()) << "no line [" << block.front() << "] on the screen:\n"
                                    << shown;
    for (std::size_t i = 0; i < block.size(); ++i) {
        ASSERT_LT(first + i, screen.size()) << "the screen ends early:\n" << shown;
        EXPECT_EQ("[" + visible(block[i]) + "]", "[" + visible(screen[first + i]) + "]")
            << "screen line " << first + i << ":\n" << shown;
    }
}

const char TITLE_PROMPT[] = "Enter title of job - ";
const char SOURCE_PROMPT[] = "Data from screen (=0) or from file (=1)    - ";
const char LISTING_PROMPT[] = "Enter name of output file                  - ";
const char SIZE_PROMPT[] = "Enter number of rows and columns           - ";
const char KIND_PROMPT[] = "Frequencies (=0), probabilities (=1)       - ";
const char FORMAT_PROMPT[] = "Enter integer data format; blank is free   - ";

// A 2 by 3 job typed at the terminal, each answer after its prompt.
void typeKeyboardJob(TerminalSession& session, const std::string& title) {
    const std::pair<std::string, std::string> steps[] = {
        {TITLE_PROMPT, title},
        {SOURCE_PROMPT, "0"},
        {LISTING_PROMPT, "out.lst"},
        {SIZE_PROMPT, "2 3"},
        {KIND_PROMPT, "0"},
        {FORMAT_PROMPT, ""},
        // The prompts that end their line are followed by the line end that
        // comes before a read; the terminal shows it as CR CR LF.
        {"( 3 numbers) in free format\r\r\n", "1 1 2"},
        {" Row   1\r\r\n \r\r\n", "10 20 30"},
        {" Row   2\r\r\n \r\r\n", "5 5 5"},
    };
    for (const auto& [prompt, answer] : steps) {
        ASSERT_TRUE(session.waitFor(prompt))
            << "no prompt [" << visible(prompt) << "]:\n" << visible(session.screenBytes());
        session.typeLine(answer);
    }
}

std::string keyboardJobEcho(const std::string& title) {
    return textRecord(title) + integerRecord({0}) + textRecord("out.lst") +
           integerRecord({2, 3}) + integerRecord({0}) + textRecord("", 40) +
           std::string(8, ' ') + "1.000000000000000" + std::string(8, ' ') +
           "1.000000000000000" + std::string(8, ' ') + "2.000000000000000" + CRLF +
           integerRecord({10, 20, 30}) + integerRecord({5, 5, 5});
}

TEST(TerminalSessionTest, EachAnswerStandsOnItsPromptsLineAndTheNextRecordBelow) {
    ScratchDir dir;
    TerminalSession session;
    START_SESSION(session, dir.path(), {"LC_ALL=C"});
    typeKeyboardJob(session, "Terminal job");
    if (HasFatalFailure()) return;
    Outcome outcome = session.finish();
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(0, outcome.exitStatus) << visible(outcome.err);
    EXPECT_EQ("", outcome.err);

    // The answer follows its prompt as echoed by the terminal, and the next
    // prompt begins the following line with nothing written between.
    const std::string dialogBytes = std::string(TITLE_PROMPT) + "Terminal job" + CRLF +
                                    SOURCE_PROMPT + "0" + CRLF + LISTING_PROMPT;
    EXPECT_NE(std::string::npos, outcome.screenBytes.find(dialogBytes))
        << visible(outcome.screenBytes);
    // After a typed row the next row's prompt starts at once on the next line.
    EXPECT_NE(std::string::npos, outcome.screenBytes.find("10 20 30" + CRLF + " Row   2"))
        << visible(outcome.screenBytes);

    std::vector<std::string> screen = screenLines(outcome.screenBytes);
    expectLines(screen, {
        std::string(TITLE_PROMPT) + "Terminal job",
        std::string(SOURCE_PROMPT) + "0",
        std::string(LISTING_PROMPT) + "out.lst",
        std::string(SIZE_PROMPT) + "2 3",
        "Input comparison distribution:               ",
        std::string(KIND_PROMPT) + "0",
        "Data input format - invalid formats are taken to be FREE",
        FORMAT_PROMPT,
        "",
        padded("Terminal job", 80),
    });
    expectLines(screen, {
        "Supply frequencies of comparison distribution ( 3 numbers) in free format",
        "1 1 2",
        "",
        "The comparison probability distribution is:",
    });
    // Each row prompt is a line with the row number and a line holding one
    // blank; the row is typed on the line below.
    expectLines(screen, {
        "Supply   2 rows of   3 frequencies each, in free format",
        " Row   1",
        " ",
        "10 20 30",
        " Row   2",
        " ",
        "5 5 5",
        "",
        "",
        "The critical Chi-square values for this problem are:",
    });
    expectLines(screen, {
        "                            SUCCESFUL END OF PROGRAM",
        "Stop - Program terminated.",
        "",
    });
    // One empty line follows the stop message, and the cursor stands on the line below it.
    ASSERT_GE(screen.size(), 3u);
    EXPECT_EQ("Stop - Program terminated.", screen[screen.size() - 3]);
    EXPECT_EQ("", screen[screen.size() - 2]);
    EXPECT_EQ("", screen.back());

    std::optional<std::string> echo = fileBytes(dir / "PELTECHO.FIL");
    ASSERT_TRUE(echo.has_value());
    std::string expectedEcho = keyboardJobEcho("Terminal job");
    EXPECT_EQ(expectedEcho, *echo) << firstDifference(expectedEcho, *echo);
}

struct TypedLineCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> steps;  // prompt, then the bytes typed
    std::string expectedErr;
    std::string expectedEcho;
};

std::string report(const std::string& head, const std::string& message) {
    return CRLF + "run-time error " + head + CRLF + "- " + message + CRLF;
}

std::string letters(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>('a' + i % 26);
    return out;
}

TEST(TerminalSessionTest, TypedLinesAreLimitedTo130CharactersAndCtrlZEndsTheInput) {
    const std::string endOfFile = report("F6501: READ(CON)", "end of file encountered");
    const std::string overflow = report("F6407: READ(CON)", "terminal buffer overflow");
    const std::string ctrlZLine = std::string(1, CTRL_Z) + "\r";
    const TypedLineCase cases[] = {
        {"a line of 130 characters is read",
         {{TITLE_PROMPT, letters(130) + "\r"}, {SOURCE_PROMPT, ctrlZLine}},
         endOfFile,
         textRecord(letters(80))},
        {"a line of 131 characters is refused", {{TITLE_PROMPT, letters(131) + "\r"}}, overflow,
         ""},
        {"a line longer than the buffer is refused", {{TITLE_PROMPT, letters(300) + "\r"}},
         overflow, ""},
        {"Ctrl-Z alone on a line", {{TITLE_PROMPT, ctrlZLine}}, endOfFile, ""},
        // What is typed before the Ctrl-Z on its line is not read.
        {"Ctrl-Z after values",
         {{TITLE_PROMPT, "Ctrl-Z job\r"}, {SOURCE_PROMPT, "1 2" + ctrlZLine}},
         endOfFile,
         textRecord("Ctrl-Z job")},
        // Only a Ctrl-Z that ends its line ends the input; inside a line it is text.
        {"Ctrl-Z inside a line",
         {{TITLE_PROMPT, std::string("ab") + CTRL_Z + "cd\r"}, {SOURCE_PROMPT, ctrlZLine}},
         endOfFile,
         textRecord(std::string("ab") + CTRL_Z + "cd")},
    };
    for (const TypedLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        TerminalSession session;
        START_SESSION(session, dir.path(), {"LC_ALL=C"});
        for (const auto& [prompt, typed] : c.steps) {
            ASSERT_TRUE(session.waitFor(prompt))
                << "no prompt [" << prompt << "]:\n" << visible(session.screenBytes());
            session.typeBytes(typed);
        }
        Outcome outcome = session.finish();
        EXPECT_FALSE(outcome.timedOut);
        EXPECT_EQ(0, outcome.signal) << "the program was ended by signal " << outcome.signal;
        EXPECT_EQ(1, outcome.exitStatus);
        EXPECT_EQ(c.expectedErr, outcome.err) << firstDifference(c.expectedErr, outcome.err);
        std::optional<std::string> echo = fileBytes(dir / "PELTECHO.FIL");
        ASSERT_TRUE(echo.has_value());
        EXPECT_EQ(c.expectedEcho, *echo) << firstDifference(c.expectedEcho, *echo);
    }
}

TEST(TerminalSessionTest, CtrlCAtAPromptEndsTheRunInOrder) {
    ScratchDir dir;
    TerminalSession session;
    START_SESSION(session, dir.path(), {"LC_ALL=C"});
    ASSERT_TRUE(session.waitFor(TITLE_PROMPT)) << visible(session.screenBytes());
    session.typeLine("Interrupted job");
    ASSERT_TRUE(session.waitFor(SOURCE_PROMPT)) << visible(session.screenBytes());
    // The terminal turns Ctrl-C into SIGINT for the program.
    session.typeBytes(std::string(1, CTRL_C));
    Outcome outcome = session.finish();
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(0, outcome.signal) << "the program was killed by signal " << outcome.signal;
    EXPECT_EQ(128 + SIGINT, outcome.exitStatus);
    const std::string expectedErr =
        report("F6424: READ(CON)", "run interrupted by a signal");
    EXPECT_EQ(expectedErr, outcome.err) << firstDifference(expectedErr, outcome.err);
    EXPECT_EQ(textRecord("Interrupted job"), fileBytes(dir / "PELTECHO.FIL").value_or("?"));
}

// ---------------------------------------------------------------------------
// The code page of the console.

bool localeAvailable(const char* name) {
    locale_t probe = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    if (probe == static_cast<locale_t>(nullptr)) return false;
    freelocale(probe);
    return true;
}

bool isValidUtf8(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// A title typed in UTF-8 letters, 14 bytes for 10 characters.
const std::string UTF8_TITLE = "T\xC3\xABst j\xC3\xB6" "b \xE2\x95\x90";

TEST(TerminalCodePageTest, BoxCharactersArriveInTheTerminalsCharacterSet) {
    const struct {
        const char* name;
        std::vector<std::string> settings;
        bool utf8;
        std::string bannerTop;    // the banner's first line after its 30 blanks
        std::string resultsRule;  // the start of the rule above the results heading
    } cases[] = {
        {"LANG=C.UTF-8", {"LANG=C.UTF-8"}, true,
         "\xE2\x95\x94" + repeated("\xE2\x95\x90", 10) + "\xE2\x95\x97",
         repeated("\xE2\x94\x80", 4) + repeated("\xE2\x94\xAC", 2) + "\xE2\x94\x80"},
        {"LC_ALL=C", {"LC_ALL=C", "LANG=C.UTF-8"}, false,
         "\xC9" + repeated("\xCD", 10) + "\xBB", "\xC4\xC4\xC4\xC4\xC2\xC2\xC4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.utf8 && !localeAvailable("C.UTF-8")) {
            std::cout << "[ SKIPPED  ] " << c.name << ": the locale C.UTF-8 is not installed\n";
            continue;
        }
        ScratchDir dir;
        TerminalSession session;
        START_SESSION(session, dir.path(), c.settings);
        typeKeyboardJob(session, UTF8_TITLE);
        if (HasFatalFailure()) return;
        Outcome outcome = session.finish();
        EXPECT_EQ(0, outcome.exitStatus) << visible(outcome.err);
        const std::string& bytes = outcome.screenBytes;
        EXPECT_EQ(0u, bytes.find(std::string(30, ' ') + c.bannerTop + "\r\r\n"))
            << visible(bytes.substr(0, 200));
        std::size_t rule = bytes.find("RESULTS\r\r\n");
        ASSERT_NE(std::string::npos, rule) << visible(bytes);
        EXPECT_EQ(c.resultsRule, bytes.substr(rule + 10, c.resultsRule.size()))
            << visible(bytes.substr(rule, 80));
        // The title's bytes are shown as typed: the summary's first line holds
        // them, padded with blanks to the field's 80 bytes.
        std::string titleLine = "\r\r\n" + padded(UTF8_TITLE, 80) + "\r\r\n";
        EXPECT_NE(std::string::npos, bytes.find(titleLine)) << visible(bytes);
        if (c.utf8) {
            EXPECT_TRUE(isValidUtf8(bytes)) << visible(bytes);
        }
        std::string expectedEcho = keyboardJobEcho(UTF8_TITLE);
        std::optional<std::string> echo = fileBytes(dir / "PELTECHO.FIL");
        ASSERT_TRUE(echo.has_value());
        EXPECT_EQ(expectedEcho, *echo) << firstDifference(expectedEcho, *echo);
    }
}

// The whole job with standard input and output redirected to pipes.
std::string redirectedOutput(const std::vector<std::string>& settings, int& exitStatus) {
    ScratchDir dir;
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    Environment environment(settings);
    std::string exe = PELTOVAR_EXE;
    std::string dirText = dir.path().string();
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (chdir(dirText.c_str()) != 0) _exit(126);
        execve(exe.c_str(), argv, environment.get());
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    const std::string input = UTF8_TITLE + "\n0\nout.lst\n2 3\n0\n\n1 1 2\n10 20 30\n5 5 5\n";
    // The answers fit into the pipe at once.
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        ADD_FAILURE() << "the answers did not fit into the pipe";
    ::close(in[1]);
    std::string output;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

TEST(TerminalCodePageTest, RedirectedOutputIsTheSameInEveryLocale) {
    int plainStatus = -1, utf8Status = -1;
    std::string plain = redirectedOutput({"LC_ALL=C"}, plainStatus);
    std::string utf8 = redirectedOutput({"LANG=C.UTF-8"}, utf8Status);
    EXPECT_EQ(0, plainStatus);
    EXPECT_EQ(0, utf8Status);
    EXPECT_EQ(plain, utf8) << firstDifference(plain, utf8);
    // Not a terminal: the code page 437 bytes go out unchanged.
    EXPECT_EQ(0u, plain.find(std::string(30, ' ') + "\xC9" + repeated("\xCD", 10) + "\xBB\r\n"))
        << visible(plain.substr(0, 200));
}

}  // namespace
}  // namespace peltovar
