// The end of the run: the reports, the stop with its warnings, every unit closed in order, the status.
#include <cerrno>
#include <utility>

#include "recordio/run_ending.h"

#include "recordio/error_catalogue.h"
#include "recordio/name_text.h"
#include "recordio/record_io.h"
#include "recordio/unit_table.h"

namespace peltovar {

ConsoleOutput& RunEnding::console() { return units_.console(); }

int RunEnding::closeAll(int exitStatus, bool consoleFailedBefore, bool reportLostConsole) {
    ending_ = true;
    // Every unit whose last block cannot be written is reported, in the order
    // of closing, after the console's last output. After a signal, what would
    // have to wait for a reader (a pipe, a FIFO) is given up without a report.
    std::string reports;
    // The first unit whose last write gave way to a signal.
    std::string interrupted;
    for (int i = 1; i <= MAX_OPEN_UNITS; ++i) {
        UnitEntry* const unit = units_.unitInSlot(i);
        if (!unit) continue;
        UnitEntry& e = *unit;
        if (e.kind == UnitKind::file && e.bufferDirty && !e.failed) {
            int error = 0;
            if (!platform_.writeBytes(e.handle, e.outBuffer.data(), e.outCount, error)) {
                units_.keepWholeRecords(e);
                if (gaveWayToSignal(error)) {
                    if (interrupted.empty()) interrupted = e.fileName;
                } else {
                    reports += errorReport(writeErrorNumber(error),
                                           {StatementKind::close, e.fileName});
                }
            }
            e.outCount = 0;
            e.bufferDirty = false;
        }
        if (e.kind == UnitKind::console && e.device == Device::err && e.lineOpen && !e.failed) {
            int error = 0;
            console().flush();
            platform_.writeBytes(e.handle, "\r\n", 2, error);
        }
        units_.closeSlot(i);
    }
    if (console().out().lineOpen) console().putBytes("\r\n", 2);
    console().flush();
    // The console is closed last; its last output may meet a full device too.
    if (!consoleFailedBefore && console().failure() == ConsoleOutput::Failure::noSpace) {
        reports += errorReport(ERR_NO_SPACE, {StatementKind::close, console().out().fileName});
    }
    if (!reports.empty()) exitStatus = 1;
    if (interrupted.empty() && console().failure() == ConsoleOutput::Failure::signal) {
        interrupted = console().out().fileName;
    }
    if (reportLostConsole && !interrupted.empty()) {
        // A signal that ended a wait of the closing ends the run as a signal
        // does anywhere else: its report first, status 128 + its number, and
        // no report of a lost console.
        reports.insert(0, errorReport(ERR_INTERRUPTED, {StatementKind::close, interrupted}));
        exitStatus = 128 + platform_.pendingSignal();
        reportLostConsole = false;
    }
    if (reportLostConsole && console().failure() == ConsoleOutput::Failure::lost) {
        // Last, after every file is complete: the console shows less than the files.
        reports += errorReport(ERR_CONSOLE_WRITE_FAILED,
                               {StatementKind::write, console().out().fileName});
        if (exitStatus == 0) exitStatus = 1;
    }
    if (!reports.empty()) {
        int error = 0;
        platform_.writeBytes(STDERR_HANDLE, reports.data(), static_cast<long>(reports.size()),
                             error);
    }
    // A run that ends early (a run-time error, a fatal stop, a signal) leaves
    // nothing typed for it at the terminal to the program that reads the
    // terminal next, the shell: the rest of a line it did not read, the lines
    // typed ahead, are discarded. Redirected input is not touched.
    if (exitStatus != 0) platform_.discardTypedInput(STDIN_HANDLE);
    return exitStatus;
}

void RunEnding::stopRun(const std::string_view* message, int exitStatus) {
    if (ending_) throw RunEnded{exitStatus};
    ending_ = true;
    // The warnings send the console's output out ahead of the closing: a
    // console that fails from here on is one that fails at the closing.
    const bool consoleFailedBefore = console().out().failed;
    if (console().out().lineOpen) console().putBytes("\r\n", 2);
    writeStopWarnings();
    if (message) console().putBytes(message->data(), message->size());
    else console().putBytes("Stop - Program terminated.", 26);
    console().putBytes("\r\n", 2);
    throw RunEnded{closeAll(exitStatus, consoleFailedBefore, true)};
}

void RunEnding::writeStopWarnings() {
    if (stopWarnings_.empty()) return;
    // The console's output goes out first, its last line already ended, so
    // that where standard output and standard error meet (a terminal, 2>&1)
    // the warnings stand on lines of their own before the stop message. A
    // console that fails here is treated as at the closing: lost, reported
    // after the closing's reports; on a full device, reported by the closing
    // after the warnings. A unit on standard error (ERR) gets the line end of
    // its open record here rather than at the closing.
    console().flush();
    std::string text;
    for (int i = 1; i <= MAX_OPEN_UNITS; ++i) {
        UnitEntry* e = units_.unitInSlot(i);
        if (!e || e->device != Device::err || !e->lineOpen || e->failed) continue;
        text += "\r\n";
        e->lineOpen = false;
    }
    for (const std::string& line : stopWarnings_) text += escapeControlCharacters(line) + "\r\n";
    int error = 0;
    platform_.writeBytes(STDERR_HANDLE, text.data(), static_cast<long>(text.size()), error);
}

std::string RunEnding::errorReport(int number, ReportTag tag) {
    const char* label = ": READ(";
    switch (tag.statement) {
    case StatementKind::open: label = ": OPEN("; break;
    case StatementKind::write: label = ": WRITE("; break;
    case StatementKind::close: label = ": CLOSE("; break;
    default: break;
    }
    std::string report = "\r\nrun-time error F" + std::to_string(number) + label +
                         escapeControlCharacters(tag.unitName) + ")\r\n";
    std::string_view text = errorMessage(number);
    if (!text.empty()) report += "- " + std::string(text);
    report += "\r\n";
    if (!tag.place.empty()) report += "- " + std::string(tag.place) + "\r\n";
    return report;
}

void RunEnding::reportError(int number, ReportTag tag) {
    const std::string report = errorReport(number, tag);
    int error = 0;
    platform_.writeBytes(STDERR_HANDLE, report.data(), static_cast<long>(report.size()), error);
}

void RunEnding::end(const RunTimeError& error) {
    const ReportTag tag{error.statement.value_or(StatementKind::none),
                        error.unitName ? std::string_view(*error.unitName) : std::string_view(),
                        error.place ? std::string_view(*error.place) : std::string_view()};
    if (error.signal != 0 && !ending_) endForSignal(error.signal, tag);
    fail(error.number, tag);
}

void RunEnding::interrupted(int signalNumber) {
    RunTimeError interruption(ERR_INTERRUPTED);
    interruption.signal = signalNumber;
    interruption.place = std::string();
    throw interruption;
}

void RunEnding::fail(int number, ReportTag tag) {
    bool wasEnding = ending_;
    ending_ = true;
    // Console output written so far goes out before the report.
    console().flush();
    reportError(number, tag);
    throw RunEnded{wasEnding ? 1 : closeAll(1, console().out().failed, true)};
}

bool RunEnding::gaveWayToSignal(int error) const {
    return (error == EINTR || error == EAGAIN) && platform_.pendingSignal() != 0;
}

void RunEnding::writeFailed(int error, int number, std::optional<StatementKind> statement,
                            std::optional<std::string> unitName) {
    // A failed write names no place in an input.
    RunTimeError failure(number);
    failure.statement = statement;
    failure.unitName = std::move(unitName);
    failure.place = std::string();
    if (gaveWayToSignal(error) && !ending_) {
        failure.number = ERR_INTERRUPTED;
        failure.signal = platform_.pendingSignal();
    }
    throw failure;
}

void RunEnding::endForSignal(int signalNumber, ReportTag tag) {
    tag.place = {};
    ending_ = true;
    console().flush();
    reportError(ERR_INTERRUPTED, tag);
    // The signal decides the status, also when a file then fails at its
    // closing, and its report says why the console's output ends.
    closeAll(128 + signalNumber, console().out().failed, false);
    throw RunEnded{128 + signalNumber};
}

}  // namespace peltovar
