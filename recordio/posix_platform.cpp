// The platform of the real program. Every system call of the program is here.
#include "recordio/posix_platform.h"

#include "recordio/error_catalogue.h"

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <new>

#include <fcntl.h>
#include <langinfo.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

namespace peltovar {

namespace {

// The ending signals: interrupt, terminate, hang-up.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The first ending signal that came; a later one changes nothing.
volatile std::sig_atomic_t receivedSignal = 0;

// Set while a system call that may wait runs (see systemCall); an ending
// signal then jumps back to waitJump instead of returning into the call.
volatile std::sig_atomic_t waitArmed = 0;
sigjmp_buf waitJump;

// Records the first signal; the run notices it at its next statement, or at
// once when it interrupts a wait.
extern "C" void recordSignal(int signalNumber) {
    if (receivedSignal == 0) receivedSignal = signalNumber;
    if (waitArmed) {
        waitArmed = 0;
        siglongjmp(waitJump, 1);
    }
}

// Runs a system call and gives its result, with `error` set from errno on
// -1. A call that may wait (a read or write on a pipe, a FIFO or a terminal,
// the opening of a FIFO) gives way to an ending signal: with a signal already
// recorded, or one that comes while the call runs, it returns -1 with EINTR
// at once.
// Subtle: a signal that comes just as such a call returns loses its result
// (the bytes moved, the handle opened); the run is ending then. The jump
// leaves the ending signals blocked, so no later one is delivered.
template <class Call>
long systemCall(bool mayWait, Call call, int& error) {
    long result = -1;
    if (!mayWait) {
        result = call();
    } else {
        if (sigsetjmp(waitJump, 0) != 0) {
            error = EINTR;
            return -1;
        }
        waitArmed = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (receivedSignal != 0) errno = EINTR;
        else result = call();
        std::atomic_signal_fence(std::memory_order_seq_cst);
        waitArmed = 0;
    }
    if (result < 0) error = errno;
    return result;
}

// The end of a run that cannot go on: an exception no handler takes, or one
// that could not be thrown at all (no memory left even for it). Memory
// exhausted is reported as the run-time error it is, without allocating,
// status 1; anything else aborts.
[[noreturn]] void endWithoutHandler() {
    bool memory = !std::current_exception();
    if (!memory) {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            memory = true;
        } catch (...) {
        }
    }
    if (!memory) std::abort();
    const std::string_view report = MEMORY_EXHAUSTED_REPORT;
    for (std::size_t at = 0; at < report.size();) {
        const ssize_t n = ::write(STDERR_HANDLE, report.data() + at, report.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::_exit(1);
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv) {
    // First, before anything is allocated.
    std::set_terminate(endWithoutHandler);
    handleWaits_.reserve(8);
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    struct sigaction action {};
    action.sa_handler = recordSignal;
    // One handler at a time: a second signal waits until the first is recorded.
    sigemptyset(&action.sa_mask);
    for (int s : ENDING_SIGNALS) sigaddset(&action.sa_mask, s);
    action.sa_flags = 0;  // no restart: a wait that a signal interrupts ends
    for (int s : ENDING_SIGNALS) sigaction(s, &action, nullptr);
    // A closed pipe on standard output is a failed write, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    // A file that grows past the file-size limit is a failed write (EFBIG).
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGQUIT keeps its default action: a core dump is what it asks for.
}

const volatile std::sig_atomic_t* PosixPlatform::pendingSignalWord() { return &receivedSignal; }

bool PosixPlatform::isCharacterDevice(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

bool PosixPlatform::isTerminal(int handle) { return isatty(handle) == 1; }

bool PosixPlatform::mayWait(int handle) {
    const std::size_t index = static_cast<std::size_t>(handle);
    if (index >= handleWaits_.size()) handleWaits_.resize(index + 1, HandleWaits::unknown);
    HandleWaits& waits = handleWaits_[index];
    if (waits == HandleWaits::unknown) {
        struct stat st;
        waits = fstat(handle, &st) == 0 && S_ISREG(st.st_mode) ? HandleWaits::no
                                                                : HandleWaits::yes;
    }
    return waits == HandleWaits::yes;
}

long PosixPlatform::readBytes(int handle, char* buffer, long size, int& error) {
    const std::size_t count = static_cast<std::size_t>(size);
    for (;;) {
        long n = systemCall(
            mayWait(handle), [&] { return static_cast<long>(::read(handle, buffer, count)); },
            error);
        if (n >= 0) return n;
        if (error == EINTR && receivedSignal == 0) continue;
        return -1;
    }
}

bool PosixPlatform::writeBytes(int handle, const char* data, long size, int& error) {
    std::size_t left = static_cast<std::size_t>(size);
    // Once a signal has asked the run to end, what a pipe, FIFO or terminal
    // takes without waiting is written, and the rest given up with EAGAIN.
    const bool waits = mayWait(handle);
    const bool ending = waits && receivedSignal != 0;
    const int flags = ending ? ::fcntl(handle, F_GETFL) : -1;
    const bool madeNonBlocking = flags >= 0 && !(flags & O_NONBLOCK) &&
                                 ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) == 0;
    bool written = true;
    while (left > 0) {
        long n = systemCall(
            waits && !ending,
            [&] { return static_cast<long>(::write(handle, data, left)); }, error);
        if (n < 0 && error == EINTR && receivedSignal == 0) continue;
        if (n <= 0) {
            if (n == 0) error = ENOSPC;
            written = false;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (madeNonBlocking) ::fcntl(handle, F_SETFL, flags);
    return written;
}

bool PosixPlatform::fileExists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

bool PosixPlatform::isRegularFile(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

int PosixPlatform::openFile(const std::string& name, OpenAccess access, bool create, int& error) {
    int flags = access == OpenAccess::readWrite ? O_RDWR
                : access == OpenAccess::readOnly ? O_RDONLY
                                                 : O_WRONLY;
    flags |= O_CLOEXEC;
    if (create) flags |= O_CREAT | O_EXCL;
    // The opening of a FIFO waits for its other end.
    const char* path = name.c_str();
    int fd = static_cast<int>(
        systemCall(true, [&] { return static_cast<long>(::open(path, flags, 0666)); }, error));
    struct stat st;
    if (fd < 0 && create && error == EEXIST && ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) &&
        ::stat(path, &st) != 0) {
        if (errno == ENOENT) {
            // A symbolic link to a file that does not exist yet: the file it
            // points to is created, as any program writing through a link does.
            flags &= ~O_EXCL;
            fd = static_cast<int>(systemCall(
                true, [&] { return static_cast<long>(::open(path, flags, 0666)); }, error));
        } else {
            // A link that leads nowhere (a loop of links): its own reason.
            error = errno;
        }
    }
    if (fd < 0) return -1;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return -1;
    }
    if (fd < 3) {
        // Never hand out a standard handle for a file.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        if (moved < 0) {
            error = errno;
            return -1;
        }
        fd = moved;
    }
    forgetHandle(fd);
    return fd;
}

bool PosixPlatform::seekRelative(int handle, long offset) {
    return ::lseek(handle, static_cast<off_t>(offset), SEEK_CUR) != static_cast<off_t>(-1);
}

bool PosixPlatform::truncateHere(int handle, int& error) {
    off_t here = ::lseek(handle, 0, SEEK_CUR);
    if (here == static_cast<off_t>(-1)) {
        // A device or pipe: nothing to cut.
        return true;
    }
    struct stat st;
    if (fstat(handle, &st) == 0 && !S_ISREG(st.st_mode)) return true;
    if (::ftruncate(handle, here) != 0) {
        error = errno;
        return false;
    }
    return true;
}

Platform::NameKind PosixPlatform::nameKind(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? NameKind::missing : NameKind::unknown;
    return S_ISDIR(st.st_mode) ? NameKind::directory : NameKind::other;
}

bool PosixPlatform::mayCreateIn(const std::string& directory) {
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

long long PosixPlatform::positionOf(int handle) {
    const off_t here = ::lseek(handle, 0, SEEK_CUR);
    return here == static_cast<off_t>(-1) ? -1 : static_cast<long long>(here);
}

bool PosixPlatform::truncateTo(int handle, long long length, int& error) {
    if (::ftruncate(handle, static_cast<off_t>(length)) != 0) {
        error = errno;
        return false;
    }
    ::lseek(handle, static_cast<off_t>(length), SEEK_SET);
    return true;
}

void PosixPlatform::closeFile(int handle) {
    if (handle > 2) ::close(handle);
    forgetHandle(handle);
}

void PosixPlatform::forgetHandle(int handle) {
    const std::size_t index = static_cast<std::size_t>(handle);
    if (index < handleWaits_.size()) handleWaits_[index] = HandleWaits::unknown;
}

std::string PosixPlatform::fullPath(const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(name, ec);
    if (ec) return name;
    return p.lexically_normal().string();
}

namespace {

FileIdentity identityOf(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.known = true;
    id.regular = S_ISREG(st.st_mode);
    id.nullDevice = S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3;
    return id;
}

// The device number of the process's controlling terminal (field 7 of
// /proc/self/stat), or 0 for none.
dev_t controllingTerminal() {
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    // After the command's name in parentheses: state, ppid, pgrp, session, tty_nr.
    const char* at = std::strrchr(text, ')');
    long long number = 0;
    if (at == nullptr || std::sscanf(at + 1, " %*c %*d %*d %*d %lld", &number) != 1) return 0;
    return static_cast<dev_t>(number);
}

}  // namespace

FileIdentity PosixPlatform::fileIdentity(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return {};
    if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(5, 0)) {
        // /dev/tty: the controlling terminal, known as the standard handle
        // connected to it, if one is.
        const dev_t terminal = controllingTerminal();
        struct stat handle;
        for (int h : {STDIN_HANDLE, STDOUT_HANDLE, STDERR_HANDLE})
            if (terminal != 0 && ::fstat(h, &handle) == 0 && S_ISCHR(handle.st_mode) &&
                handle.st_rdev == terminal)
                return identityOf(handle);
    }
    return identityOf(st);
}

FileIdentity PosixPlatform::handleIdentity(int handle) {
    struct stat st;
    if (::fstat(handle, &st) != 0) return {};
    return identityOf(st);
}

void PosixPlatform::discardTypedInput(int handle) {
    // The terminal's input queue: the rest of a line too long, lines typed ahead.
    if (isatty(handle) == 1) ::tcflush(handle, TCIFLUSH);
}

LocalDateTime PosixPlatform::localDateTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    std::time_t t = tv.tv_sec;
    std::tm local{};
    localtime_r(&t, &local);
    LocalDateTime out;
    out.day = local.tm_mday;
    out.month = local.tm_mon + 1;
    out.year = local.tm_year + 1900;
    out.hour = local.tm_hour;
    out.minute = local.tm_min;
    out.second = local.tm_sec;
    out.hundredths = static_cast<int>(tv.tv_usec / 10000);
    return out;
}

bool PosixPlatform::terminalIsUtf8() {
    if (!std::setlocale(LC_CTYPE, "")) return false;
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    std::setlocale(LC_CTYPE, "C");
    return utf8;
}

std::string PosixPlatform::argument(int number) {
    if (number < 1 || number > argumentCount()) return {};
    return arguments_[static_cast<std::size_t>(number - 1)];
}

}  // namespace peltovar
