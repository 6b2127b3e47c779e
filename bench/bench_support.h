// What the benchmarks share: a fixed-seed table of frequencies, its rows as
// text, an input source and a platform that serve the same records forever,
// and whole jobs set up on the in-memory platform.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "recordio/input_source.h"
#include "tests/support/memory_platform.h"

namespace peltovar::bench {

inline constexpr int COLUMNS = 20;
inline constexpr int JOB_ROWS = 819;

// Frequencies 0 to 999 from a fixed linear congruential sequence.
inline std::vector<std::int32_t> frequencyRow(int row) {
    std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(row) * 7919u;
    std::vector<std::int32_t> values;
    for (int j = 0; j < COLUMNS; ++j) {
        state = state * 1664525u + 1013904223u;
        values.push_back(static_cast<std::int32_t>((state >> 8) % 1000u));
    }
    return values;
}

// The comparison distribution of the jobs, as frequencies.
inline const char* const DISTRIBUTION_ANSWER =
    "3 5 8 13 21 34 55 1 2 3 5 8 13 21 34 55 1 2 3 5";

// One row in free format: the values separated by single blanks, then LF.
inline std::string freeFormatRow(int row) {
    std::string line;
    for (std::int32_t v : frequencyRow(row)) {
        if (!line.empty()) line += ' ';
        line += std::to_string(v);
    }
    return line + "\n";
}

// One row for the format (20I6): each value right-justified in 6 columns.
inline std::string fixedFieldRow(int row) {
    std::string line;
    for (std::int32_t v : frequencyRow(row)) {
        std::string digits = std::to_string(v);
        line += std::string(6 - digits.size(), ' ') + digits;
    }
    return line + "\n";
}

// Thrown by CyclingSource::raise, so that a benchmark can report the error.
struct ReadFailed : std::runtime_error {
    explicit ReadFailed(int number)
        : std::runtime_error("run-time error F" + std::to_string(number)) {}
};

// Records of text served over and over: after the last LF the first record
// comes again, so a reader never meets the end of the data.
class CyclingSource : public InputSource {
public:
    explicit CyclingSource(std::string records) : text_(std::move(records)) {}
    int nextInputChar() override {
        if (position_ == text_.size()) position_ = 0;
        return static_cast<unsigned char>(text_[position_++]);
    }
    void ungetInputChar() override {
        position_ = position_ == 0 ? text_.size() - 1 : position_ - 1;
    }
    void skipRestOfRecord() override {
        while (nextInputChar() != '\n') {
        }
    }
    [[noreturn]] void raise(int errorNumber) override { throw ReadFailed(errorNumber); }

private:
    std::string text_;
    std::size_t position_ = 0;
};

// The in-memory platform with one file, `name`, whose reads deliver
// `records` over and over: a data file that never ends.
class CyclingPlatform : public MemoryPlatform {
public:
    CyclingPlatform(const std::string& name, std::string records)
        : path_(fullPath(name)), records_(std::move(records)) {
        files[path_] = records_;
    }
    int openFile(const std::string& name, OpenAccess access, bool create, int& error) override {
        int handle = MemoryPlatform::openFile(name, access, create, error);
        if (handle >= 0 && fullPath(name) == path_) cyclingHandle_ = handle;
        return handle;
    }
    long readBytes(int handle, char* buffer, long size, int& error) override {
        if (handle != cyclingHandle_) return MemoryPlatform::readBytes(handle, buffer, size, error);
        for (long done = 0; done < size;) {
            std::size_t n = std::min(static_cast<std::size_t>(size - done),
                                     records_.size() - position_);
            std::memcpy(buffer + done, records_.data() + position_, n);
            done += static_cast<long>(n);
            position_ = (position_ + n) % records_.size();
        }
        return size;
    }

private:
    std::string path_;
    std::string records_;
    std::size_t position_ = 0;
    int cyclingHandle_ = -1;
};

enum class TablePath { freeFormatFile, userFormatFile, keyboard };

// A platform ready for one whole job of `rows` rows of COLUMNS columns, the
// table read along `path`; its listing is "JOB.LST".
inline MemoryPlatform wholeJob(TablePath path, int rows) {
    MemoryPlatform platform;
    std::string table;
    for (int i = 1; i <= rows; ++i) {
        table += path == TablePath::userFormatFile ? fixedFieldRow(i) : freeFormatRow(i);
    }
    std::string answers = "Benchmark job\n";
    if (path == TablePath::keyboard) {
        answers += "0\n";
    } else {
        answers += "1\nTABLE.DAT\n";
        platform.files[platform.fullPath("TABLE.DAT")] = table;
    }
    answers += "JOB.LST\n" + std::to_string(rows) + " " + std::to_string(COLUMNS) + "\n0\n";
    answers += path == TablePath::userFormatFile ? "(20I6)\n" : "\n";
    answers += std::string(DISTRIBUTION_ANSWER) + "\n";
    if (path == TablePath::keyboard) answers += table;
    platform.standardInput = answers;
    return platform;
}

}  // namespace peltovar::bench
