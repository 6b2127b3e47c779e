// A FIFO as the data file read with a format that moves left: each refill of the
// buffer takes what has arrived, so the writer's chunks decide F6408.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto RUN_LIMIT = std::chrono::seconds(10);
// How long the program may take to open the FIFO, or to take a chunk.
constexpr auto WAIT_LIMIT = std::chrono::seconds(5);

// Opens the FIFO for writing once the program has opened it for reading;
// -1 when it does not in time.
int openWriter(const fs::path& fifo) {
    const auto deadline = Clock::now() + WAIT_LIMIT;
    while (Clock::now() < deadline) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENXIO) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

// Writes `bytes` in chunks of `chunk`, each once the reader has taken all
// before it, so that no read of the reader gets more than one chunk; then
// closes the FIFO.
void writeInChunks(int fd, std::string_view bytes, std::size_t chunk) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::string_view part = bytes.substr(at, chunk);
        if (::write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
        const auto deadline = Clock::now() + WAIT_LIMIT;
        int waiting = 1;
        while (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fd);
}

TEST(FifoArrivalTest, AMoveLeftBeforeWhatArrivedLastRefusesTheComma) {
    const std::string answers = "Fifo job\n1\nf.dat\nout.lst\n1 2\n0\n(1X,I4,TL4,I4)\n1 1\n";
    const std::string refused = report("F6408: READ(f.dat)",
                                       "comma delimiter disabled after left repositioning");
    const struct {
        std::size_t chunk;
        bool fails;
    } cases[] = {{1, true}, {2, true}, {4, false}, {11, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("chunks of " + std::to_string(c.chunk) + " bytes");
        ScratchDir dir("fifo-arrival");
        ASSERT_EQ(0, ::mkfifo((dir / "f.dat").c_str(), 0644)) << std::strerror(errno);
        Process run(dir.path(), {.limit = RUN_LIMIT});
        run.type(answers);
        const int writer = openWriter(dir / "f.dat");
        ASSERT_GE(writer, 0) << "the program did not open the FIFO";
        std::thread feeder(writeInChunks, writer, " 1,23   6\r\n", c.chunk);
        const RunResult outcome = run.awaitEnd();
        feeder.join();
        ASSERT_TRUE(outcome.exited) << outcome.err;
        const std::string results = fileText(dir / "PELTOVAR.RES");
        if (c.fails) {
            EXPECT_EQ(1, outcome.exitStatus);
            EXPECT_EQ(refused, withoutPlace(outcome.err));
            EXPECT_EQ("", results);
        } else {
            EXPECT_EQ(0, outcome.exitStatus) << outcome.err;
            EXPECT_EQ("   1     .00     1.000     1.000      .000      .000\r\n", results);
        }
    }
}

}  // namespace
}  // namespace peltovar::testing
