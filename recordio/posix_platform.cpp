// The platform of the real program. Every system call of the program is here.
#include "recordio/posix_platform.h"

#include <cerrno>
#include <ctime>
#include <filesystem>

#include <clocale>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace peltovar {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

// Only records the signal: the run notices it at its next statement or when
// the read it interrupted returns, and ends there in order.
extern "C" void recordSignal(int signalNumber) { receivedSignal = signalNumber; }

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocked read returns with EINTR
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    // A closed pipe on standard output is a failed write, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
}

int PosixPlatform::pendingSignal() { return receivedSignal; }

bool PosixPlatform::isCharacterDevice(int handle) {
    struct stat st;
    return fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
}

long PosixPlatform::readBytes(int handle, char* buffer, long size, int& error) {
    if (handle == STDIN_HANDLE) {
        // Wait for input with the ending signals let through only while
        // waiting, so that one arriving just before the read is not missed.
        sigset_t ending, previous;
        sigemptyset(&ending);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, s);
        sigprocmask(SIG_BLOCK, &ending, &previous);
        int ready = 0;
        if (receivedSignal == 0) {
            struct pollfd wait {};
            wait.fd = handle;
            wait.events = POLLIN;
            ready = ppoll(&wait, 1, nullptr, &previous);
        }
        int pollError = errno;
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (receivedSignal != 0 || (ready < 0 && pollError == EINTR)) {
            error = EINTR;
            return -1;
        }
    }
    for (;;) {
        ssize_t n = ::read(handle, buffer, static_cast<std::size_t>(size));
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR && receivedSignal == 0) continue;
        error = errno;
        return -1;
    }
}

bool PosixPlatform::writeBytes(int handle, const char* data, long size, int& error) {
    std::size_t left = static_cast<std::size_t>(size);
    while (left > 0) {
        ssize_t n = ::write(handle, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PosixPlatform::fileExists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

int PosixPlatform::openFile(const std::string& name, OpenAccess access, bool create, int& error) {
    int flags = access == OpenAccess::readWrite ? O_RDWR
                : access == OpenAccess::readOnly ? O_RDONLY
                                                 : O_WRONLY;
    flags |= O_CLOEXEC;
    if (create) flags |= O_CREAT | O_EXCL;
    int fd = ::open(name.c_str(), flags, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st;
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

void PosixPlatform::closeFile(int handle) {
    if (handle > 2) ::close(handle);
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
    return id;
}

}  // namespace

FileIdentity PosixPlatform::fileIdentity(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return {};
    return identityOf(st);
}

FileIdentity PosixPlatform::handleIdentity(int handle) {
    struct stat st;
    if (::fstat(handle, &st) != 0) return {};
    return identityOf(st);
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
