// The end of the run: the reports of run-time errors and signals, the stop, every unit closed in order, the status.
#pragma once

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/platform.h"
#include "recordio/run_time_error.h"

namespace peltovar {

class ConsoleOutput;
class UnitTable;

// What a report names: the statement's kind, the name of its unit and, for a
// READ or an OPEN with a hint, the line that says where (empty for none).
struct ReportTag {
    StatementKind statement = StatementKind::none;
    std::string_view unitName = {};
    std::string_view place = {};
};

// How a run ends, for the unit table that holds it: a run-time error or a
// signal with its report, the stop with its warnings, then every unit
// written out and closed in order, the console last, and the exit status
// that results.
class RunEnding {
public:
    RunEnding(Platform& platform, UnitTable& units)
        : platform_(platform), signalWord_(platform.pendingSignalWord()), units_(units) {}

    // Whether the run is ending: its units are being written out and closed.
    bool ending() const { return ending_; }

    void warnAtStop(std::string_view line) { stopWarnings_.emplace_back(line); }
    [[noreturn]] void stopRun(const std::string_view* message, int exitStatus);
    // The end of a run that `error` ends, every field of it set: its report,
    // every unit written out and closed, exit status 1, or 128 + the number
    // of the signal that ends it (RunEnded).
    [[noreturn]] void end(const RunTimeError& error);
    // Throws the RunTimeError of the signal that asks the run to end, if one
    // did: its report names no place in an input.
    void checkInterrupt() {
        const int signalNumber = *signalWord_;
        if (signalNumber != 0 && !ending_) [[unlikely]]
            interrupted(signalNumber);
    }
    // A write that failed with `error` throws: the signal that ended its wait,
    // as any signal that ends the run; any other failure run-time error
    // `number`. The report names `unitName` when given, else the unit of the
    // statement under way, and no place in an input.
    [[noreturn]] void writeFailed(int error, int number,
                                  std::optional<StatementKind> statement = std::nullopt,
                                  std::optional<std::string> unitName = std::nullopt);
    // Whether a write that failed with `error` gave way to a signal that asks
    // the run to end: the signal ended its wait, or came before it, so that
    // the write took only what went without waiting.
    bool gaveWayToSignal(int error) const;

private:
    ConsoleOutput& console();
    // Writes out and closes every unit and gives the exit status of a run
    // that would end with `exitStatus`. Each unit that fails here is reported
    // on standard error, in the order of closing, the console last unless it
    // had failed before (`consoleFailedBefore`), and the status becomes 1.
    // A console lost on the way is reported after them all (unless
    // `reportLostConsole` is false: a signal ends the run), and a 0 becomes 1.
    int closeAll(int exitStatus, bool consoleFailedBefore, bool reportLostConsole);
    [[noreturn]] void interrupted(int signalNumber);
    static std::string errorReport(int number, ReportTag tag);
    void reportError(int number, ReportTag tag);
    void writeStopWarnings();
    // Run-time error `number`, reported as `tag` says.
    [[noreturn]] void fail(int number, ReportTag tag);
    // The end of the run that signal `signalNumber` asks for.
    [[noreturn]] void endForSignal(int signalNumber, ReportTag tag);

    Platform& platform_;
    const volatile std::sig_atomic_t* const signalWord_;
    UnitTable& units_;
    bool ending_ = false;
    // The lines the stop writes on standard error (warnAtStop).
    std::vector<std::string> stopWarnings_;
};

}  // namespace peltovar
