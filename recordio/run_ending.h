// The end of the run: the reports of run-time errors and signals, the stop, every unit closed in order, the status.
#pragma once

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/platform.h"

namespace peltovar {

class ConsoleOutput;
class UnitTable;

enum class StatementKind { none, open, read, write, close };

// A READ's side of its error reports: the line after the message that says
// where in the input error `number` was met (without its "- " and line end).
class ReportPlace {
public:
    virtual std::string where(int number) const = 0;

protected:
    ~ReportPlace() = default;
};

// How a run-time error report names the statement it ends: the statement's
// kind and the name of its unit, and for a READ where in its input it stood.
struct ReportTag {
    StatementKind statement = StatementKind::none;
    std::string_view unitName;
    const ReportPlace* place = nullptr;
};

// The statement side as the run's end sees it: the tag of the statement
// under way, for the reports of the errors that end it.
class StatementUnderWay {
public:
    virtual ~StatementUnderWay() = default;
    virtual ReportTag reportTag() const = 0;
};

// How a run ends, for the unit table that holds it: a run-time error or a
// signal reported for the statement under way, the stop with its warnings,
// then every unit written out and closed in order, the console last, and the
// exit status that results.
class RunEnding {
public:
    RunEnding(Platform& platform, UnitTable& units, const StatementUnderWay& statement)
        : platform_(platform), signalWord_(platform.pendingSignalWord()), units_(units),
          statement_(statement) {}

    // The tag of the statement under way.
    ReportTag statementTag() const { return statement_.reportTag(); }
    // Whether the run is ending: its units are being written out and closed.
    bool ending() const { return ending_; }

    void warnAtStop(std::string_view line) { stopWarnings_.emplace_back(line); }
    [[noreturn]] void stopRun(const std::string_view* message, int exitStatus);
    // The report of run-time error `number` for the statement under way.
    [[noreturn]] void runTimeError(int number);
    // Ends the run if a signal asked for it: the report, every unit written
    // out and closed, exit status 128 + the signal number.
    void checkInterrupt() { checkInterrupt(statement_.reportTag()); }
    // The same, its report tagged `tag`: for a long computation between
    // statements, on behalf of the statements it is for.
    void checkInterrupt(ReportTag tag) {
        const int signalNumber = *signalWord_;
        if (signalNumber != 0 && !ending_) [[unlikely]]
            endForSignal(signalNumber, tag);
    }
    // A write that failed with `error`: a signal that ended its wait ends the
    // run as any signal does; any other failure is run-time error `number`.
    [[noreturn]] void writeFailed(int error, int number, ReportTag tag);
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
    const StatementUnderWay& statement_;
    bool ending_ = false;
    // The lines the stop writes on standard error (warnAtStop).
    std::vector<std::string> stopWarnings_;
};

}  // namespace peltovar
