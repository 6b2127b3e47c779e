// Replays the fuzzers' saved findings (tests/fuzz/regressions/<target>/) and
// their seed corpora (tests/fuzz/corpus/<target>/) in-process through the same
// entry functions the fuzz targets use: every input must end in the normal
// stop, a fatal stop or a run-time error with its report, or for the digits
// target be edited alike by the digit generator's fast cases and its general
// conversion. Built with the sanitizer preset, a crash, leak or undefined
// behaviour fails the run too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

using EntryFunction = std::string (*)(const std::uint8_t*, std::size_t);

struct FuzzTarget {
    const char* name;
    EntryFunction entry;
};

std::string formatRead(const std::uint8_t* data, std::size_t size) {
    return peltovar::fuzz::runFormatRead(data, size);
}
std::string freeRead(const std::uint8_t* data, std::size_t size) {
    return peltovar::fuzz::runFreeRead(data, size);
}
std::string wholeJob(const std::uint8_t* data, std::size_t size) {
    return peltovar::fuzz::runWholeJob(data, size);
}
std::string digits(const std::uint8_t* data, std::size_t size) {
    return peltovar::fuzz::runDigits(data, size);
}

const FuzzTarget TARGETS[] = {
    {"format_read", formatRead},
    {"free_read", freeRead},
    {"whole_job", wholeJob},
    {"digits", digits},
};

// The regular files of a folder in name order; none when it does not exist.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs every file of tests/fuzz/<set>/<target>/; returns how many there were.
std::size_t replay(const FuzzTarget& target, const char* set) {
    const fs::path folder = fs::path(PELTOVAR_SOURCE_DIR) / "tests" / "fuzz" / set / target.name;
    const std::vector<fs::path> files = filesIn(folder);
    for (const fs::path& file : files) {
        const std::string input = peltovar::testing::readFile(file).value_or("");
        // An empty string's bytes are not null; the entries take (pointer, 0) either way.
        const std::string problem =
            target.entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        EXPECT_EQ(problem, "") << target.name << " input " << file.filename().string();
    }
    return files.size();
}

TEST(FuzzRegressionTest, SavedFindingsEndTheRunCleanly) {
    for (const FuzzTarget& target : TARGETS) replay(target, "regressions");
}

TEST(FuzzRegressionTest, SeedCorporaEndTheRunCleanly) {
    for (const FuzzTarget& target : TARGETS) {
        // The seeds are checked in; an empty folder means they went missing.
        EXPECT_GT(replay(target, "corpus"), 0u) << target.name;
    }
}

}  // namespace
