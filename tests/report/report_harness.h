// A job's units in memory for the report and analysis tests: the console on
// standard output, the listing and the results file as in-memory files, and
// the bytes the console should hold for a list of records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/unit_plan.h"
#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"
#include "tests/test_support.h"

namespace peltovar::testing {

inline constexpr char LISTING_NAME[] = "OUT.LST";
inline constexpr char RESULTS_NAME[] = "PELTOVAR.RES";
inline constexpr char NORMAL_STOP[] = "Stop - Program terminated.";

// Standard output for records written to a fresh console, then a stop with
// `stopMessage`: the first character of a record is carriage control (all
// records here begin with a blank, or with a character that acts as one) and
// is not shown; each record after the first starts a new line; the stop ends
// the open line, writes its message and ends the run with one more line end.
inline std::string consoleBytes(const std::vector<std::string>& records,
                                const std::string& stopMessage = NORMAL_STOP) {
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) out += "\r\n";
        if (!records[i].empty()) out += records[i].substr(1);
    }
    if (!records.empty()) out += "\r\n";
    return out + stopMessage + "\r\n" + (records.empty() ? "" : "\r\n");
}

inline std::vector<std::string> joined(std::vector<std::string> first,
                                       const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class JobUnits {
public:
    JobUnits() : io_(platform_) {
        io_.openUnit(LISTING_UNIT, LISTING_NAME, OpenStatus::UNKNOWN);
        io_.openUnit(RESULTS_UNIT, RESULTS_NAME, OpenStatus::UNKNOWN);
    }

    RecordIo& io() { return io_; }
    MemoryPlatform& platform() { return platform_; }

    // Ends the run with the normal stop (unless it has ended already); every
    // file is then written out. Returns the exit status.
    int finish() {
        if (!ended_) {
            try {
                io_.stopRun();
            } catch (const RunEnded& end) {
                noteEnd(end);
            }
        }
        return exitStatus_;
    }
    void noteEnd(const RunEnded& end) {
        ended_ = true;
        exitStatus_ = end.exitStatus;
    }

    const std::string& console() { return platform_.standardOutput; }
    const std::string& listing() { return platform_.file(LISTING_NAME); }
    const std::string& results() { return platform_.file(RESULTS_NAME); }

private:
    MemoryPlatform platform_;
    RecordIo io_;
    bool ended_ = false;
    int exitStatus_ = -1;
};

}  // namespace peltovar::testing
