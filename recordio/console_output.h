// Console output: carriage control and line state of console and device records, the terminal's translation, collected standard output.
#pragma once

#include <cstddef>
#include <cstring>

#include "recordio/byte_buffer.h"
#include "recordio/platform.h"
#include "recordio/run_ending.h"
#include "recordio/unit_entry.h"

namespace peltovar {

// The output side of the console entry and of the device units (CON, NUL,
// ERR), for the unit table that holds it; its failures end the run through
// the run's end.
class ConsoleOutput {
public:
    ConsoleOutput(Platform& platform, RunEnding& runEnding)
        : platform_(platform), runEnding_(runEnding) {}

    // The console's output side is `out`, shared with its input side
    // (`shared`: both on the terminal) or not; `stdoutIsTerminal`: standard
    // output is a character device.
    void attach(UnitEntry& out, bool shared, bool stdoutIsTerminal);

    UnitEntry& out() { return *out_; }
    // Console records are written out as they end: standard output is a terminal.
    bool writtenPerRecord() const { return writtenPerRecord_; }
    // Whether the program's own text in a record written to `entry` is
    // translated: the console on a UTF-8 terminal.
    bool translatesLiterals(const UnitEntry& entry) const {
        return translate_ && &entry == out_;
    }

    // A record of a console-kind unit (the console or a device) that ends
    // here or is left open: its first character is carriage control unless
    // it continues a record left open. `marks`, when given, flags the bytes
    // that came from the program's own literal text (translated from code
    // page 437 on a UTF-8 terminal).
    void writeRecord(UnitEntry& entry, const char* data, std::size_t size, bool leftOpen,
                     const char* marks) {
        // An empty record is one blank; nothing after it is looked at.
        if (&entry == out_ && !writtenPerRecord_ && !leftOpen && !marks && !entry.noAdvance &&
            entry.lineOpen && (size == 0 || data[0] == ' ') &&
            count_ + size + 2 <= collected_.size()) {
            // The usual record on a collected console: a new line, then its
            // text after the carriage control, as the general case writes it.
            const std::size_t text = size - (size > 0 ? 1 : 0);
            char* out = collected_.data() + count_;
            out[0] = '\r';
            out[1] = '\n';
            std::memcpy(out + 2, data + 1, text);
            count_ += text + 2;
            return;
        }
        writeRecordSlowly(entry, data, size, leftOpen, marks);
    }
    // A read from the console begins: a console shared with the output
    // starts a new line, and the output so far goes out.
    void startRead(UnitEntry& entry);

    // Writes raw bytes to standard output (console output is collected and
    // written out before reads and at the end).
    void putBytes(const char* data, std::size_t size);
    void flush();

    // Why the console's output failed (the console's `failed`): lost (its
    // stream closed or its pipe broken), a full device, or a write given up
    // for a signal.
    enum class Failure { none, lost, noSpace, signal };
    Failure failure() const { return failure_; }

private:
    void writeRecordSlowly(UnitEntry& entry, const char* data, std::size_t size, bool leftOpen,
                           const char* marks);
    void deviceOutput(UnitEntry& entry, const char* data, std::size_t size);
    void text(UnitEntry& entry, const char* data, const char* marks, std::size_t size);

    Platform& platform_;
    RunEnding& runEnding_;
    UnitEntry* out_ = nullptr;
    bool shared_ = false;
    // Standard output is a terminal: console records are written out as they
    // end, and the program's own text is translated for a UTF-8 locale. Any
    // other output (a file, a pipe, the null device) gets the bytes as they
    // are, collected and written out in blocks, before reads and at the end.
    bool writtenPerRecord_ = false;
    bool translate_ = false;
    // Console output collected for standard output.
    ByteBuffer collected_;
    std::size_t count_ = 0;
    Failure failure_ = Failure::none;
};

}  // namespace peltovar
