// The record I/O engine as the program sees it: units, writes, reads, the stop and the run-time error report.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/format_program.h"
#include "recordio/item_descriptor.h"
#include "recordio/read_end.h"

namespace peltovar {

class Platform;

// The console unit, written * in a statement.
inline constexpr int CONSOLE_UNIT = -32768;

enum class OpenStatus { OLD, UNKNOWN };

// Thrown when the run ends (stop, fatal stop, run-time error): every unit has
// been written out and closed and everything has been reported; the program's
// entry returns exitStatus.
struct RunEnded {
    int exitStatus;
};

// Whether a unit opened on `name` is connected to a device instead of a disk
// file: the console (CON, and the bare name USER), the null device (NUL) or
// standard error (ERR), the part of the name before its last "." deciding in
// any case, so that "con.csv" is the console. The name is taken as given,
// without removing blanks.
bool namesDevice(std::string_view name);

class RecordIoEngine;

class RecordIo {
public:
    // The blank-name procedure takes its names from fileNames, in order; the
    // first form offers every command-line argument of the platform.
    explicit RecordIo(Platform& platform);
    RecordIo(Platform& platform, std::vector<std::string> fileNames);
    ~RecordIo();
    RecordIo(const RecordIo&) = delete;
    RecordIo& operator=(const RecordIo&) = delete;

    // Connects a unit to a file or device; a failure is a run-time error
    // (OPEN), whose report gets `hint`, when there is one, as a third line.
    void openUnit(int unit, std::string_view name, OpenStatus status,
                  std::string_view hint = {});

    // A formatted write statement: begin, items (in one list or in batches), end.
    void beginWrite(int unit, FormatProgram program);
    void putItem(const ItemDescriptor& item);
    // Two items whose elements alternate, as the list (A(J), B(J), J=1,N)
    // gives them: as far as both go, then the rest of the longer one.
    void putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second);
    void putInteger(std::int32_t value);
    void putDouble(double value);
    void putText(std::string_view text);
    void endWrite();

    // Records written to `source` from here to endCopies go to each unit of
    // `targets` too, after them: the same statements, each record edited
    // once. Each unit gets the records it would get from the statements
    // written to it one after the other.
    void beginCopies(int source, std::span<const int> targets);
    void endCopies();
    // One record of the given bytes, written to `unit` as a write statement
    // writes its record (no format, no carriage control of its own): the
    // unit's buffering and line end, the rules of the file it is connected
    // to, the copies under way, the signal check before it and the reports
    // of a write that fails.
    void writeRecord(int unit, std::string_view record);

    // One list-directed write of 32-bit integers or of doubles.
    void writeListDirected(int unit, std::span<const std::int32_t> values);
    void writeListDirected(int unit, std::span<const double> values);

    // A free-format READ statement: begin with the first items, pass further
    // items, end (the end mark skips the rest of the last record touched).
    void beginFreeRead(int unit, std::span<const ItemDescriptor> items);
    void continueFreeRead(std::span<const ItemDescriptor> items);
    // What the end found is returned, for warnings about the input.
    ReadEnd endFreeRead();

    // A formatted READ statement, same shape.
    void beginFormattedRead(int unit, FormatProgram program, std::span<const ItemDescriptor> items);
    void continueFormattedRead(std::span<const ItemDescriptor> items);
    ReadEnd endFormattedRead();

    // After the last READ of `unit`: the line where further data begin in
    // it (any character but blanks, TAB, line ends, NUL and Ctrl-Z), read on
    // from where the last READ left it; 0 when there are none or the unit is
    // not a disk file. Nothing is reported, and the unit is left at its end.
    std::uint64_t findFurtherData(int unit);
    // The name of the file `unit` is connected to, as it was opened.
    std::string_view unitFileName(int unit);

    // Whether the records written to `unit` are shown on a terminal: the
    // console, or a unit connected to CON, while standard output is one.
    bool showsOnTerminal(int unit);

    // The disk file `name` is kept for `unit`, to be opened later: from now
    // on no other unit may be opened on it (F6413), by its name or as the
    // file it denotes.
    void reserveUnitName(int unit, std::string_view name);

    // A line for standard error, written by the stop: after the console's
    // last line and before the stop message, each such line as given and CR
    // LF. A run that ends in a run-time error or a signal drops them.
    void warnAtStop(std::string_view line);

    // Ends the run: "Stop - Program terminated." (or the message as given) on
    // standard output, every unit closed, then RunEnded{exitStatus}.
    [[noreturn]] void stopRun();
    [[noreturn]] void stopRun(std::string_view message, int exitStatus = 0);
    // Between statements, during a long computation for the file `fileName`:
    // ends the run as a signal that asked for it ends it, reported as for a
    // WRITE to the file (F6424 on standard error, every unit written out and
    // closed, RunEnded{128 + the signal number}); returns when none did.
    void endIfInterrupted(std::string_view fileName);
    // The run-time error report of the statement under way, then RunEnded{1}.
    [[noreturn]] void runTimeError(int number);

    RecordIoEngine& engine() { return *engine_; }

private:
    std::unique_ptr<RecordIoEngine> engine_;
};

}  // namespace peltovar
