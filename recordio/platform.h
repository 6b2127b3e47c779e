// What the engine asks of the operating system: standard streams, files by name, the clock, the command line.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

namespace peltovar {

enum class OpenAccess { readWrite, readOnly, writeOnly };

struct LocalDateTime {
    int day = 1, month = 1, year = 1970, hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What the system knows a file by (its device and inode): two names or
// handles denote one file when both identities are known and equal.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known = false;    // false: no such file, or nothing found out
    bool regular = false;  // an ordinary disk file
    bool nullDevice = false;  // the null device, which any number of units may share
    bool sameFileAs(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

inline constexpr int STDIN_HANDLE = 0;
inline constexpr int STDOUT_HANDLE = 1;
inline constexpr int STDERR_HANDLE = 2;

// Failures are reported as errno values (<cerrno>) in `error`.
class Platform {
public:
    virtual ~Platform() = default;

    virtual bool isCharacterDevice(int handle) = 0;
    // Whether the handle is a terminal: a character device someone watches
    // (the null device and other devices are not).
    virtual bool isTerminal(int handle) { return isCharacterDevice(handle); }
    // Reads up to `size` bytes; returns the count, 0 at end of data, -1 on
    // failure. A read that waits gives way to a signal that asks the run to
    // end (see pendingSignal): it fails with EINTR.
    virtual long readBytes(int handle, char* buffer, long size, int& error) = 0;
    // Writes all `size` bytes or fails: returns false with `error` set. A
    // write that waits gives way to an ending signal (EINTR); after such a
    // signal a write takes only what goes without waiting (EAGAIN for the rest).
    virtual bool writeBytes(int handle, const char* data, long size, int& error) = 0;

    virtual bool fileExists(const std::string& name) = 0;
    // False for a name that exists and is not a regular file (a FIFO, a
    // device); true otherwise.
    virtual bool isRegularFile(const std::string&) { return true; }
    // Opens an existing file (create false) or creates a new one that must not
    // exist yet (create true). Returns a handle (3 or more) or -1 with `error`;
    // an opening that waits (a FIFO without its other end) gives way to an
    // ending signal (EINTR).
    virtual int openFile(const std::string& name, OpenAccess access, bool create, int& error) = 0;
    virtual bool seekRelative(int handle, long offset) = 0;
    // Cuts the file at its current position.
    virtual bool truncateHere(int handle, int& error) = 0;
    // The current position of a handle in its file, or -1 where there is none.
    virtual long long positionOf(int) { return -1; }
    // Cuts a disk file to its first `length` bytes.
    virtual bool truncateTo(int, long long, int&) { return true; }
    virtual void closeFile(int handle) = 0;
    // The full path of a name, completed from the current directory.
    virtual std::string fullPath(const std::string& name) = 0;
    // What a name denotes, links followed: nothing, a directory, or any
    // other kind of file; unknown where that cannot be found out.
    enum class NameKind { unknown, missing, directory, other };
    virtual NameKind nameKind(const std::string&) { return NameKind::unknown; }
    // Whether the program may create files in the directory `directory`.
    virtual bool mayCreateIn(const std::string&) { return true; }
    // The file a name denotes, links followed; unknown when there is none.
    virtual FileIdentity fileIdentity(const std::string&) { return {}; }
    // The file an open handle (a standard one included) is connected to.
    virtual FileIdentity handleIdentity(int) { return {}; }

    // Discards what was typed at the terminal on the handle and not yet read;
    // a handle that is not a terminal is left as it is.
    virtual void discardTypedInput(int) {}

    virtual LocalDateTime localDateTime() = 0;

    // True when the locale's character set (LC_CTYPE from the environment) is UTF-8.
    virtual bool terminalIsUtf8() = 0;

    // The number of the first signal that asked the run to end (interrupt,
    // terminate, hang-up), or 0. It is kept in the word pendingSignalWord()
    // points to, which a statement looks at as it begins, without a call.
    int pendingSignal() { return *pendingSignalWord(); }
    virtual const volatile std::sig_atomic_t* pendingSignalWord() {
        static const volatile std::sig_atomic_t none = 0;
        return &none;
    }

    // Command-line arguments after the program's name, numbered from 1.
    virtual int argumentCount() = 0;
    virtual std::string argument(int number) = 0;
};

}  // namespace peltovar
