// One run of the record I/O engine over an in-memory platform, for the engine
// tests: the run with its stop, records written with (A), the files it leaves,
// the text of the stop, and a log of what the reads delivered.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recordio/format_compiler.h"
#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"
#include "tests/test_support.h"

namespace peltovar::testing {

// What the stop writes on the console when no line is open.
inline const std::string STOP = "Stop - Program terminated.\r\n";
// What the stop adds to the console when a line is open.
inline const std::string STOP_TAIL = "\r\n" + STOP + "\r\n";

// The platform is set up before start(); a run not started by then starts
// when it runs.
struct EngineRun {
    // What a run returns when the stop came back without ending it.
    static constexpr int NOT_ENDED = -1;

    MemoryPlatform platform;
    std::unique_ptr<RecordIo> io;
    // Compiled formats stay alive for the whole run: the engine keeps a view of them.
    std::deque<std::vector<std::uint8_t>> formats;

    RecordIo& start() {
        io = std::make_unique<RecordIo>(platform);
        return *io;
    }
    // Runs `body` and then the stop, unless the body ended the run; the exit status.
    template <typename Body>
    int operator()(Body body) {
        if (!io) start();
        try {
            body(*io);
            io->stopRun();
        } catch (const RunEnded& ended) {
            return ended.exitStatus;
        }
        return NOT_ENDED;
    }
    FormatProgram format(std::string_view text) { return formats.emplace_back(compileFormat(text)); }
    // One record of text, written with (A), or with (A,\) when left open.
    void record(int unit, std::string_view text, bool leftOpen = false) {
        io->beginWrite(unit, format(leftOpen ? "(A,\\)" : "(A)"));
        io->putText(text);
        io->endWrite();
    }
    void addFile(const std::string& name, std::string contents) {
        platform.files[platform.fullPath(name)] = std::move(contents);
    }
    bool hasFile(const std::string& name) const {
        return platform.files.count("/work/" + name) != 0;
    }
    std::string file(const std::string& name) const {
        auto found = platform.files.find("/work/" + name);
        return found == platform.files.end() ? "<no file>" : found->second;
    }
};

// A run whose reads log what they delivered, one "[...]" per READ; a run that
// ends in an error adds the report to the log, without the line of a READ
// error's place unless `withPlaces`.
struct LoggedRun : EngineRun {
    std::string log;
    bool withPlaces = false;

    // Runs `body`, then the stop; the log with the error report, if any.
    template <typename Body>
    std::string operator()(Body body) {
        io = std::make_unique<RecordIo>(platform);
        int status = EngineRun::operator()(body);
        if (status != 0 && status != NOT_ENDED)
            log += withPlaces ? platform.standardError : withoutPlace(platform.standardError);
        return log;
    }
    // Logs "[1 2 3]"; an element still holding `unread` shows as "?".
    void logValues(const std::vector<std::int32_t>& values,
                   std::optional<std::int32_t> unread = std::nullopt) {
        std::string shown;
        for (std::int32_t v : values)
            shown += (shown.empty() ? "" : " ") + (v == unread ? "?" : std::to_string(v));
        log += "[" + shown + "]";
    }
};

}  // namespace peltovar::testing
