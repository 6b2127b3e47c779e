// The one process runner of the tests: the built program as a child process
// in a directory of its own, its standard input a file, a pipe or a
// pseudo-terminal, its output read back while it runs, and a limit on how
// long it may take.
//
//   ScratchDir dir("kind");                        a fresh directory, removed afterwards
//   RunResult r = runProgram(dir.path(), input);   the whole run, input typed at once
//   Process p(dir.path(), launch);                 an interactive run:
//   p.waitFor(text); p.type(bytes); p.signal(SIGINT); RunResult r = p.finish();
//   runTool({path, args...}, out, err, limit);     another program, output to files
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace peltovar::testing {

// A fresh directory named peltovar-<kind>-XXXXXX in the temporary directory,
// removed with everything in it (rights taken away by a test are given back).
class ScratchDir {
public:
    explicit ScratchDir(std::string_view kind);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// How the program's console is connected. Standard error is always a pipe.
enum class Console {
    // Standard input and output on pipes; the test types while the program runs.
    pipes,
    // Standard input a regular file holding Launch::inputFile, as with
    // "peltovar < answers"; standard output a pipe.
    inputFile,
    // Standard input and output on one pseudo-terminal in the usual cooked
    // mode (line editing, echo, CR LF on output), except that Ctrl-Z reaches
    // the program instead of suspending it.
    terminal,
    // Standard output closed before the program starts; input on a pipe.
    outputClosed,
    // Standard output a pipe whose reading end is closed; input on a pipe.
    outputWithoutReader,
};

struct Launch {
    Console console = Console::pipes;
    // Console::inputFile: the bytes standard input holds.
    std::string inputFile{};
    // The command-line arguments after the program's name.
    std::vector<std::string> arguments{};
    // The whole environment as NAME=value entries; empty: the test's own.
    std::vector<std::string> environment{};
    // How long the run, and each wait for its output, may take before the
    // program is killed.
    std::chrono::seconds limit = std::chrono::seconds(30);
    // Not at a terminal: the file standard output writes to instead of a pipe
    // (a name in the run's directory, or a path such as /dev/full), created
    // or cut; empty for the pipe.
    std::string outputFile{};
    // The largest file the program may write (RLIMIT_FSIZE), in bytes.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    // The largest address space the program may have (RLIMIT_AS), in bytes.
    rlim_t addressSpaceLimit = RLIM_INFINITY;
    // Not at a terminal: a path that standard input is opened from instead
    // (such as /dev/zero), relative to the run's directory; empty for the
    // pipe or Launch::inputFile.
    std::string inputPath{};
    // The file standard error writes to instead of a pipe (a name in the
    // run's directory, or a path), created or cut, or appended to with
    // errorAppend; RunResult::err is then empty.
    std::string errorFile{};
    bool errorAppend = false;
};

// How a run ended and what it wrote.
struct RunResult {
    bool exited = false;  // ended by itself
    int exitStatus = -1;  // -1 unless it ended by itself
    int signal = 0;       // the signal that ended it, 0 for none
    bool timedOut = false;
    std::string out;  // standard output: at a terminal, every byte the terminal showed
    std::string err;
    long maxRssKb = 0;  // the program's peak resident set
};

// The built program (PELTOVAR_EXE) running in a directory. It starts with the
// default signal actions and nothing blocked, so that only its own handling
// keeps a signal from ending it. The destructor kills a run still going.
class Process {
public:
    // Starts the program; throws when it cannot, except for a terminal on a
    // machine without pseudo-terminals: see started().
    Process(const std::filesystem::path& dir, const Launch& launch = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False, with the reason in startError(), when a terminal was asked for
    // and the machine has none.
    bool started() const { return pid_ > 0 || ended_; }
    const std::string& startError() const { return startError_; }
    pid_t pid() const { return pid_; }

    // Writes the bytes to standard input, reading the output meanwhile; false
    // when the program stopped reading before it took them all.
    bool type(std::string_view bytes);

    // Reads standard output until `text` stands in it after the text the last
    // call found, then waits (up to 2 s) until the program sleeps in a system
    // call; false after the limit or when the output ends without it.
    bool waitFor(std::string_view text);

    // Standard output so far.
    const std::string& output() const { return out_; }

    // The reader of standard output goes away: the next console write meets
    // a broken pipe.
    void closeOutputReader();

    void signal(int number);

    // Ends standard input (at a terminal: stops typing) and waits for the end.
    RunResult finish();
    // Waits for the end with standard input still open.
    RunResult awaitEnd();

    // At a terminal, after awaitEnd: what the terminal still holds typed and
    // not read, as the next program to read it (the shell) would get it. A
    // line typed after the end marks where that ends.
    std::string unreadTypedInput();

private:
    bool pump(std::chrono::steady_clock::time_point deadline);
    void settle();

    pid_t pid_ = -1;
    bool ended_ = false;
    int inFd_ = -1, outFd_ = -1, errFd_ = -1;
    std::chrono::seconds limit_;
    std::string startError_;
    std::string terminalName_;  // the pseudo-terminal's slave side; empty for none
    std::string out_, err_;
    std::size_t found_ = 0;
};

// The whole run: `input` typed at once (Console::pipes) or held by the file
// on standard input (Console::inputFile), then standard input ended.
RunResult runProgram(const std::filesystem::path& dir, std::string_view input,
                     Launch launch = {});

// Another program of the machine (a browser, an HTML checker), not the
// built one: `arguments` from its path on, standard input /dev/null,
// standard output and standard error to the files named. Returns its exit
// status, or -1 when it could not start, was ended by a signal or took
// longer than `limit` (it is killed then).
int runTool(const std::vector<std::string>& arguments, const std::filesystem::path& output,
            const std::filesystem::path& errors, std::chrono::seconds limit);

// Expects the run to have ended by itself, in time, with the exit status and
// exactly these bytes on standard error, the lines of READ errors' places
// left out of both.
void expectEnd(const RunResult& result, int exitStatus, std::string_view err);

}  // namespace peltovar::testing
