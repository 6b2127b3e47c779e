// The real platform: its handling of the signals that end a run, and what it
// tells of a handle. Each case runs in a child process of its own, since the
// platform takes the process's signal handling over; an alarm ends a child
// that waits for ever.
#include "recordio/posix_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace peltovar;

namespace {

// The null device is a character device but no terminal: console output to
// it is collected as to a file, not written out record by record.
TEST(PosixPlatformDeathTest, NullDeviceIsACharacterDeviceAndNoTerminal) {
    EXPECT_EXIT(
        {
            PosixPlatform platform(0, nullptr);
            const int handle = ::open("/dev/null", O_WRONLY);
            if (handle < 0) std::_Exit(10);
            std::_Exit(platform.isCharacterDevice(handle) && !platform.isTerminal(handle) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PosixPlatformDeathTest, FirstOfTwoSignalsIsTheOneKept) {
    EXPECT_EXIT(
        {
            PosixPlatform platform(0, nullptr);
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(platform.pendingSignal());
        },
        ::testing::ExitedWithCode(SIGTERM), "");
}

// After a signal, a write to a pipe that has no room takes nothing and gives
// up at once, and leaves the pipe as blocking as it was.
TEST(PosixPlatformDeathTest, AfterASignalAWriteToAFullPipeDoesNotWait) {
    EXPECT_EXIT(
        {
            ::alarm(5);
            int ends[2];
            if (::pipe(ends) != 0) std::_Exit(10);
            ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
            const std::string block(4096, 'x');
            while (::write(ends[1], block.data(), block.size()) > 0) {
            }
            ::fcntl(ends[1], F_SETFL, 0);
            PosixPlatform platform(0, nullptr);
            std::raise(SIGHUP);
            int error = 0;
            bool written = platform.writeBytes(ends[1], "abc", 3, error);
            bool blocking = !(::fcntl(ends[1], F_GETFL) & O_NONBLOCK);
            std::_Exit(!written && error == EAGAIN && blocking ? 0 : 11);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
