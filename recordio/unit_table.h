// The unit table: the console entries and the opened units with their file buffers.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/console_output.h"
#include "recordio/name_text.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"
#include "recordio/run_ending.h"
#include "recordio/unit_entry.h"

namespace peltovar {

class UnitTable {
public:
    // fileNames: the command-line arguments that name files left blank, in order.
    UnitTable(Platform& platform, std::vector<std::string> fileNames);
    ~UnitTable();

    Platform& platform() { return platform_; }
    // The output of the console and the device units.
    ConsoleOutput& console() { return console_; }
    // The end of the run, for the statements and the units.
    RunEnding& runEnding() { return runEnding_; }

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

    // Whether what is written to `unit` is shown on a terminal: the console,
    // or a device unit on it, while standard output is a terminal.
    bool showsOnTerminal(int unit) {
        const UnitEntry* entry = find(unit, false);
        return console_.writtenPerRecord() && entry != nullptr &&
               (entry == consoleOut_ || entry->device == Device::console);
    }
    // A record that ends here or is left open, with room for two characters
    // after its `size`: a file's ended record gets its line end there and
    // goes out in one piece. `marks` as for ConsoleOutput::writeRecord.
    void writeRecord(UnitEntry& entry, char* data, std::size_t size, bool leftOpen,
                     const char* marks) {
        if (entry.kind != UnitKind::file) {
            console_.writeRecord(entry, data, size, leftOpen, marks);
        } else if (!leftOpen) {
            data[size] = '\r';
            data[size + 1] = '\n';
            fileOutput(entry, data, size + 2);
        } else {
            fileOutput(entry, data, size);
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

    // The entry opened in slot `slot` (1 to MAX_OPEN_UNITS), null for none.
    UnitEntry* unitInSlot(int slot) { return slots_[slot].entry.get(); }
    // Closes the unit of slot `slot`, its buffer already written out.
    void closeSlot(int slot);
    // The buffer of a disk file failed to be written, perhaps part-way: the
    // file is cut back to the end of its last whole record.
    void keepWholeRecords(UnitEntry& entry);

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

    Platform& platform_;
    RunEnding runEnding_;
    ConsoleOutput console_;
    std::unique_ptr<UnitEntry> consoleIn_;
    std::unique_ptr<UnitEntry> ownConsoleOut_;
    UnitEntry* consoleOut_ = nullptr;
    bool consoleShared_ = false;
    bool stdoutIsTerminal_ = false;  // a character device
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

};

}  // namespace peltovar
