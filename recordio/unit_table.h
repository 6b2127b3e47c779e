// The unit table: the console entries, the opened units, output to them, and the ends of the run.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/byte_buffer.h"
#include "recordio/name_text.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"
#include "recordio/unit_entry.h"

namespace peltovar {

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

// The statement side as the unit table sees it: the tag of the statement
// under way, for the reports of the errors that end it.
class StatementUnderWay {
public:
    virtual ~StatementUnderWay() = default;
    virtual ReportTag reportTag() const = 0;
};

class UnitTable {
public:
    // fileNames: the command-line arguments that name files left blank, in order.
    UnitTable(Platform& platform, std::vector<std::string> fileNames,
              const StatementUnderWay& statement);
    ~UnitTable();

    Platform& platform() { return platform_; }

    // Connects `unit` to the file or device `name` (not blank, its blanks
    // trimmed), by the status rules and the one-file-one-unit check.
    void openUnit(int unit, std::string name, OpenStatus status);
    // The file `name` (a disk file's name) is kept for `unit` from now on:
    // no other unit may be opened on it, by its name or, where it exists, as
    // the file it denotes, before or after `unit` opens it.
    void reserveName(int unit, std::string name);
    // The entry a read (`forRead`) or a write of `unit` uses; null when the
    // unit is to be opened first, with a blank name.
    UnitEntry* find(int unit, bool forRead);
    // The name of a file left blank: the next command-line argument, or
    // else what the user types when asked for it.
    std::string obtainBlankName(int unit);
    // A read from the console begins: a console shared with the output
    // starts a new line, and the output so far goes out.
    void startConsoleRead(UnitEntry& entry);

    // Whether what is written to `unit` is shown on a terminal: the console,
    // or a device unit on it, while standard output is a terminal.
    bool showsOnTerminal(int unit) {
        const UnitEntry* entry = find(unit, false);
        return consoleWrittenPerRecord_ && entry != nullptr &&
               (entry == consoleOut_ || entry->device == Device::console);
    }
    // Whether the program's own text in a record written to `entry` is
    // translated: the console on a UTF-8 terminal.
    bool translatesLiterals(const UnitEntry& entry) const {
        return translateConsole_ && &entry == consoleOut_;
    }
    // `marks`, when given, flags the bytes that came from the program's own
    // literal text (translated from code page 437 on a UTF-8 terminal).
    void writeRecordToUnit(UnitEntry& entry, const char* data, std::size_t size, bool leftOpen,
                           const char* marks = nullptr);
    // A record that ends here or is left open, with room for two characters
    // after its `size`: a file's ended record gets its line end there and
    // goes out in one piece. `marks` as for writeRecordToUnit.
    void writeRecord(UnitEntry& entry, char* data, std::size_t size, bool leftOpen,
                     const char* marks) {
        if (entry.kind == UnitKind::file && !leftOpen) {
            data[size] = '\r';
            data[size + 1] = '\n';
            fileOutput(entry, data, size + 2);
        } else if (&entry == consoleOut_ && !consoleWrittenPerRecord_ && !leftOpen && !marks &&
                   !entry.noAdvance && entry.lineOpen && size > 0 && data[0] == ' ' &&
                   consoleOutputCount_ + size + 1 <= consoleOutput_.size()) {
            // The usual record on a collected console: a new line, then its
            // text after the carriage control, as writeRecordToUnit writes it.
            char* out = consoleOutput_.data() + consoleOutputCount_;
            out[0] = '\r';
            out[1] = '\n';
            std::memcpy(out + 2, data + 1, size - 1);
            consoleOutputCount_ += size + 1;
        } else {
            writeRecordToUnit(entry, data, size, leftOpen, marks);
        }
    }
    // Bytes for a file's buffer, written out as it fills.
    void fileOutput(UnitEntry& entry, const char* data, std::size_t size) {
        const auto count = static_cast<std::size_t>(entry.outCount);
        if (size > 0 && entry.writeStarted && !entry.failed &&
            count + size < entry.outBuffer.size()) {
            // The usual bytes: they fit the buffer without filling it.
            std::memcpy(entry.outBuffer.data() + count, data, size);
            entry.outCount += static_cast<int>(size);
            entry.bufferDirty = true;
            return;
        }
        fileOutputSlowly(entry, data, size);
    }
    void fileOutputSlowly(UnitEntry& entry, const char* data, std::size_t size);
    // Writes raw bytes to standard output (console output is collected and
    // written out before reads and at the end) or to another handle.
    void consoleBytes(const char* data, std::size_t size);
    void flushConsole();

    // Ends of the run.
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

private:
    struct Slot {
        int unitNumber = 0;
        std::unique_ptr<UnitEntry> entry;
    };

    int findSlot(int unit);
    // F6413 unless the file `name` (full path `path`, device `device`) is
    // free for `unit`.
    void checkNotConnected(int unit, const std::string& name, const std::string& path,
                           Device device, OpenStatus status);
    void flushFileBuffer(UnitEntry& entry);
    // The buffer of a file has been written out: its offset moves on.
    void noteBlockWritten(UnitEntry& entry);
    // The buffer of a disk file failed to be written, perhaps part-way: the
    // file is cut back to the end of its last whole record.
    void keepWholeRecords(UnitEntry& entry);
    void deviceOutput(UnitEntry& entry, const char* data, std::size_t size);
    void consoleText(UnitEntry& entry, const char* data, const char* marks, std::size_t size);
    // Writes out and closes every unit and gives the exit status of a run
    // that would end with `exitStatus`. Each unit that fails here is reported
    // on standard error, in the order of closing, the console last unless it
    // had failed before (`consoleFailedBefore`), and the status becomes 1.
    // A console lost on the way is reported after them all (unless
    // `reportLostConsole` is false: a signal ends the run), and a 0 becomes 1.
    int closeAll(int exitStatus, bool consoleFailedBefore, bool reportLostConsole);
    // Whether a write that failed with `error` gave way to a signal that asks
    // the run to end: the signal ended its wait, or came before it, so that
    // the write took only what went without waiting.
    bool gaveWayToSignal(int error) const;
    static std::string errorReport(int number, ReportTag tag);
    void reportError(int number, ReportTag tag);
    void writeStopWarnings();
    // Run-time error `number`, reported as `tag` says.
    [[noreturn]] void fail(int number, ReportTag tag);
    // A write that failed with `error`: a signal that ended its wait ends the
    // run as any signal does; any other failure is run-time error `number`.
    [[noreturn]] void writeFailed(int error, int number, ReportTag tag);
    // The end of the run that signal `signalNumber` asks for.
    [[noreturn]] void endForSignal(int signalNumber, ReportTag tag);

    Platform& platform_;
    const volatile std::sig_atomic_t* const signalWord_;
    const StatementUnderWay& statement_;
    std::unique_ptr<UnitEntry> consoleIn_;
    std::unique_ptr<UnitEntry> ownConsoleOut_;
    UnitEntry* consoleOut_ = nullptr;
    bool consoleShared_ = false;
    bool stdoutIsTerminal_ = false;  // a character device
    // Standard output is a terminal: console records are written out as they
    // end, and the program's own text is translated for a UTF-8 locale. Any
    // other output (a file, a pipe, the null device) gets the bytes as they
    // are, collected and written out in blocks, before reads and at the end.
    bool consoleWrittenPerRecord_ = false;
    bool translateConsole_ = false;
    // What standard input, output and error are connected to (a file, a
    // pipe, a FIFO, a socket, a terminal); unknown for the null device.
    FileIdentity stdinFile_;
    FileIdentity stdoutFile_;
    FileIdentity stderrFile_;
    // The names kept for units not yet opened (reserveName): the CSV file and
    // the page. Each with its full path and the file it denoted when kept;
    // unit 0: none.
    struct KeptName {
        int unit = 0;
        std::string name;
        std::string path;
        FileIdentity file;
    };
    static constexpr int MAX_KEPT_NAMES = 2;
    KeptName kept_[MAX_KEPT_NAMES];
    Slot slots_[MAX_OPEN_UNITS + 1];
    int highestSlot_ = 0;  // no slot above this has been used
    // What find gave for the units 0 to QUICK_UNITS - 1 and, last, the
    // console unit, for reading and for writing; null where it has not been
    // asked since the slots last changed.
    static constexpr int QUICK_UNITS = 16;
    UnitEntry* found_[2][QUICK_UNITS + 1] = {};
    UnitEntry* findInSlots(int unit, bool forRead);
    void forgetFound() {
        for (auto& side : found_)
            for (UnitEntry*& entry : side) entry = nullptr;
    }
    std::vector<std::string> fileNames_;
    std::size_t nextFileName_ = 0;
    bool ending_ = false;
    // The lines the stop writes on standard error (warnAtStop).
    std::vector<std::string> stopWarnings_;

    // Console output collected for standard output.
    ByteBuffer consoleOutput_;
    std::size_t consoleOutputCount_ = 0;
    // Why the console's output failed (the console's `failed`): lost (its
    // stream closed or its pipe broken), a full device, or a write given up
    // for a signal.
    enum class ConsoleFailure { none, lost, noSpace, signal };
    ConsoleFailure consoleFailure_ = ConsoleFailure::none;
};

}  // namespace peltovar
