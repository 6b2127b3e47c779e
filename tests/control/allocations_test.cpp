// Heap allocations of a whole job: a table of 819 rows costs no more
// allocations than one of 8 rows, whichever way the table is read, and with
// the CSV file of --csv as well, and with the draws of --simulate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/run_job.h"
#include "tests/support/memory_platform.h"

// ---------------------------------------------------------------------------
// Counting replacements of the global allocation functions. Every form of
// operator new ends in countedAllocate and every form of operator delete in
// countedRelease; only allocations made while `counting` is set are counted.

namespace {

bool counting = false;
long allocationCount = 0;

// Subtle: both are kept out of line, so that the compiler does not see free()
// meet a pointer from operator new where a delete is inlined and warn of a
// mismatched pair.
[[gnu::noinline]] void* countedAllocate(std::size_t size, std::size_t alignment, bool mayFail) {
    if (counting) ++allocationCount;
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (::posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (p == nullptr && !mayFail) throw std::bad_alloc();
    return p;
}

[[gnu::noinline]] void countedRelease(void* p) { std::free(p); }

constexpr std::size_t PLAIN = alignof(std::max_align_t);

std::size_t alignmentOf(std::align_val_t a) { return static_cast<std::size_t>(a); }

}  // namespace

void* operator new(std::size_t n) { return countedAllocate(n, PLAIN, false); }
void* operator new[](std::size_t n) { return countedAllocate(n, PLAIN, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return countedAllocate(n, PLAIN, true);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return countedAllocate(n, PLAIN, true);
}
void* operator new(std::size_t n, std::align_val_t a) {
    return countedAllocate(n, alignmentOf(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return countedAllocate(n, alignmentOf(a), false);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAllocate(n, alignmentOf(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return countedAllocate(n, alignmentOf(a), true);
}

void operator delete(void* p) noexcept { countedRelease(p); }
void operator delete[](void* p) noexcept { countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { countedRelease(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { countedRelease(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { countedRelease(p); }
void operator delete(void* p, std::align_val_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::align_val_t) noexcept { countedRelease(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { countedRelease(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    countedRelease(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    countedRelease(p);
}

namespace peltovar {
namespace {

constexpr int COLUMNS = 20;
constexpr int SMALL_ROWS = 8;
constexpr int LARGE_ROWS = 819;

// Room for everything a job of LARGE_ROWS rows writes to one file or to
// standard output (each is under 0.5 MB).
constexpr std::size_t OUTPUT_CAPACITY = 4u << 20;

enum class TablePath { freeFormatFile, userFormatFile, keyboard };

struct PathCase {
    const char* name;
    TablePath path;
    bool withCsv = false;
    // With --simulate SIMULATED_TABLES as well (and --csv).
    bool simulates = false;
};

constexpr const char* SIMULATED_TABLES = "20";

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

// Frequencies 0 to 999 from a fixed linear congruential sequence: row r of
// every table is the same whatever the number of rows.
std::vector<std::int32_t> tableRow(int row) {
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(row) * 7919u;
    std::vector<std::int32_t> values;
    for (int j = 0; j < COLUMNS; ++j) {
        state = state * 1664525u + 1013904223u;
        values.push_back(static_cast<std::int32_t>((state >> 8) % 1000u));
    }
    return values;
}

std::string freeRow(const std::vector<std::int32_t>& values) {
    std::string line;
    for (std::int32_t v : values) line += (line.empty() ? "" : " ") + std::to_string(v);
    return line + "\n";
}

std::string fixedRow(const std::vector<std::int32_t>& values) {
    std::string line;
    for (std::int32_t v : values) {
        std::string digits = std::to_string(v);
        line += std::string(6 - digits.size(), ' ') + digits;
    }
    return line + "\n";
}

const char* const LISTING_NAME = "JOB.LST";
const char* const CSV_NAME = "JOB.CSV";

// A platform set up for one job of `rows` rows read along `path`. Every file
// the job writes, and standard output, already has room for all it will hold,
// so that the platform's own storage does not grow while the job runs.
void setUpJob(MemoryPlatform& platform, TablePath path, int rows, bool withCsv, bool simulates) {
    std::string answers = "Allocation count job\n";
    std::string table;
    for (int i = 1; i <= rows; ++i) {
        table += path == TablePath::userFormatFile ? fixedRow(tableRow(i)) : freeRow(tableRow(i));
    }
    if (path == TablePath::keyboard) {
        answers += "0\n";
    } else {
        answers += "1\nTABLE.DAT\n";
        platform.files[platform.fullPath("TABLE.DAT")] = table;
    }
    answers += std::string(LISTING_NAME) + "\n" + std::to_string(rows) + " " +
               std::to_string(COLUMNS) + "\n0\n";
    answers += path == TablePath::userFormatFile ? "(20I6)\n" : "\n";
    answers += "3 5 8 13 21 34 55 1 2 3 5 8 13 21 34 55 1 2 3 5\n";
    if (path == TablePath::keyboard) answers += table;
    platform.standardInput = answers;

    platform.standardOutput.reserve(OUTPUT_CAPACITY);
    platform.standardError.reserve(OUTPUT_CAPACITY);
    for (const char* name : {LISTING_NAME, "PELTOVAR.RES", "PELTECHO.FIL"}) {
        platform.files[platform.fullPath(name)].reserve(OUTPUT_CAPACITY);
    }
    if (withCsv) {
        platform.arguments = {"--csv", CSV_NAME};
        if (simulates) {
            platform.arguments.insert(platform.arguments.end(), {"--simulate", SIMULATED_TABLES});
        }
        platform.files[platform.fullPath(CSV_NAME)].reserve(OUTPUT_CAPACITY);
    }
}

struct JobCount {
    long allocations = 0;
    int exitStatus = -1;
    long resultRecords = 0;
    long csvLines = 0;  // the header and a line for each row, with --csv
};

long lineCount(const std::string& bytes) {
    long count = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
        ++count;
    return count;
}

JobCount countJob(const PathCase& job, int rows) {
    MemoryPlatform platform;
    setUpJob(platform, job.path, rows, job.withCsv, job.simulates);
    JobCount count;
    allocationCount = 0;
    counting = true;
    count.exitStatus = runJob(platform);
    counting = false;
    count.allocations = allocationCount;
    count.resultRecords = lineCount(platform.file("PELTOVAR.RES"));
    if (job.withCsv) count.csvLines = lineCount(platform.file(CSV_NAME));
    return count;
}

class JobAllocations : public ::testing::TestWithParam<PathCase> {};

TEST_P(JobAllocations, AreTheSameForEightRowsAndForEightHundredNineteen) {
    // The first job of the process also compiles the program's built-in
    // formats, once, into static storage; a job before the counted ones takes
    // that cost.
    countJob(GetParam(), SMALL_ROWS);
    const JobCount small = countJob(GetParam(), SMALL_ROWS);
    const JobCount large = countJob(GetParam(), LARGE_ROWS);
    // Both jobs ran to the normal stop and tested every row.
    ASSERT_EQ(small.exitStatus, 0);
    ASSERT_EQ(large.exitStatus, 0);
    ASSERT_EQ(small.resultRecords, SMALL_ROWS);
    ASSERT_EQ(large.resultRecords, LARGE_ROWS);
    if (GetParam().withCsv) {
        ASSERT_EQ(small.csvLines, SMALL_ROWS + 1);
        ASSERT_EQ(large.csvLines, LARGE_ROWS + 1);
    }
    EXPECT_GT(small.allocations, 0) << "the counting operator new was not called";
    EXPECT_EQ(large.allocations, small.allocations)
        << LARGE_ROWS << " rows made " << large.allocations << " allocations, " << SMALL_ROWS
        << " rows " << small.allocations;
}

INSTANTIATE_TEST_SUITE_P(TablePaths, JobAllocations,
                         ::testing::Values(PathCase{"FreeFormatFile", TablePath::freeFormatFile},
                                           PathCase{"UserFormatFile", TablePath::userFormatFile},
                                           PathCase{"Keyboard", TablePath::keyboard},
                                           PathCase{"FreeFormatFileWithCsv",
                                                    TablePath::freeFormatFile, true},
                                           PathCase{"FreeFormatFileWithCsvAndSimulate",
                                                    TablePath::freeFormatFile, true, true}),
                         [](const ::testing::TestParamInfo<PathCase>& testInfo) {
                             return std::string(testInfo.param.name);
                         });

}  // namespace
}  // namespace peltovar
