// Output to units: the console's collected output, file buffers, devices, carriage control.
#include <algorithm>
#include <cstring>

#include "recordio/code_page_437.h"
#include "recordio/error_catalogue.h"
#include "recordio/unit_table.h"

namespace peltovar {

void UnitTable::consoleBytes(const char* data, std::size_t size) {
    while (size > 0) {
        if (consoleOutputCount_ == consoleOutput_.size()) flushConsole();
        std::size_t n = std::min(size, consoleOutput_.size() - consoleOutputCount_);
        std::memcpy(consoleOutput_.data() + consoleOutputCount_, data, n);
        consoleOutputCount_ += n;
        data += n;
        size -= n;
    }
}

void UnitTable::flushConsole() {
    if (consoleOutputCount_ == 0) return;
    std::size_t n = consoleOutputCount_;
    consoleOutputCount_ = 0;
    int error = 0;
    if (consoleOut_->failed) return;
    if (!platform_.writeBytes(STDOUT_HANDLE, consoleOutput_.data(), static_cast<long>(n), error)) {
        consoleOut_->failed = true;
        consoleFailure_ = noSpaceError(error)                ? ConsoleFailure::noSpace
                          : runEnding_.gaveWayToSignal(error) ? ConsoleFailure::signal
                                                              : ConsoleFailure::lost;
        // A lost console (standard output closed, or a pipe whose reader has
        // gone) is only a view of the job: nothing more is written to it, and
        // the run goes on as if its writes had succeeded, so that the files
        // are completed; the loss is reported when the run ends. A full device
        // ends the run as for any file, and a signal as at any other wait.
        if (!runEnding_.ending() && consoleFailure_ != ConsoleFailure::lost) {
            // Whatever statement is under way, the write that failed is the console's.
            runEnding_.writeFailed(error, ERR_NO_SPACE,
                                   {StatementKind::write, consoleOut_->fileName});
        }
    }
}

void UnitTable::flushFileBuffer(UnitEntry& entry) {
    if (entry.outCount == 0 || entry.failed) {
        entry.outCount = 0;
        entry.bufferDirty = false;
        return;
    }
    int error = 0;
    bool ok = platform_.writeBytes(entry.handle, entry.outBuffer.data(), entry.outCount, error);
    if (ok) noteBlockWritten(entry);
    else keepWholeRecords(entry);
    entry.outCount = 0;
    entry.bufferDirty = false;
    if (!ok) {
        entry.failed = true;
        // The statement under way, named by the unit whose block this is.
        runEnding_.writeFailed(error, writeErrorNumber(error),
                               {runEnding_.statementTag().statement, entry.fileName});
    }
}

namespace {

// The length of bytes[0, count) up to the end of its last CR LF, 0 for none.
long long lengthToLastLineEnd(const char* bytes, long long count) {
    for (long long i = count; i >= 2; --i)
        if (bytes[i - 1] == '\n' && bytes[i - 2] == '\r') return i;
    return 0;
}

}  // namespace

void UnitTable::noteBlockWritten(UnitEntry& entry) {
    const long long count = entry.outCount;
    if (const long long end = lengthToLastLineEnd(entry.outBuffer.data(), count))
        entry.recordsEnd = entry.bufferOffset + end;
    entry.bufferOffset += count;
}

void UnitTable::keepWholeRecords(UnitEntry& entry) {
    if (!entry.diskFile) return;
    // What reached the file: the blocks before the buffer and part of it.
    const long long reached = platform_.positionOf(entry.handle);
    if (reached < 0) return;
    const long long taken = std::clamp(reached - entry.bufferOffset, 0LL,
                                       static_cast<long long>(entry.outCount));
    long long end = entry.recordsEnd;
    if (const long long inBlock = lengthToLastLineEnd(entry.outBuffer.data(), taken))
        end = entry.bufferOffset + inBlock;
    // The run ends with the report of the write that failed; a cut that
    // fails too adds nothing to it.
    int error = 0;
    if (end < reached) platform_.truncateTo(entry.handle, end, error);
}

// fileOutput for bytes that start the file's writing, fill its buffer or
// come after a failure.
void UnitTable::fileOutputSlowly(UnitEntry& entry, const char* data, std::size_t size) {
    if (entry.failed) return;
    if (!entry.writeStarted) {
        int error = 0;
        entry.writeStarted = true;
        entry.bufferOffset = entry.recordsEnd = std::max(platform_.positionOf(entry.handle), 0LL);
        if (!platform_.truncateHere(entry.handle, error)) {
            entry.failed = true;
            runEnding_.runTimeError(ERR_WRITE_REFUSED);
        }
    }
    while (size > 0) {
        std::size_t room = entry.outBuffer.size() - static_cast<std::size_t>(entry.outCount);
        std::size_t n = std::min(size, room);
        std::memcpy(entry.outBuffer.data() + entry.outCount, data, n);
        entry.outCount += static_cast<int>(n);
        entry.bufferDirty = true;
        data += n;
        size -= n;
        if (entry.outCount == static_cast<int>(entry.outBuffer.size())) {
            flushFileBuffer(entry);
        }
    }
}

void UnitTable::deviceOutput(UnitEntry& entry, const char* data, std::size_t size) {
    if (entry.device == Device::nul || size == 0) return;
    if (&entry == consoleOut_ || entry.device == Device::console) {
        consoleBytes(data, size);
        return;
    }
    // ERR: standard error, written as the record ends.
    if (entry.failed) return;
    flushConsole();
    int error = 0;
    if (!platform_.writeBytes(entry.handle, data, static_cast<long>(size), error)) {
        entry.failed = true;
        runEnding_.writeFailed(error, writeErrorNumber(error), runEnding_.statementTag());
    }
}

void UnitTable::consoleText(UnitEntry& entry, const char* data, const char* marks,
                                 std::size_t size) {
    if (!marks) {
        deviceOutput(entry, data, size);
        return;
    }
    // The program's own text carries code page 437 bytes; a UTF-8 terminal
    // shows them as the same characters in UTF-8. Text from the user or a
    // file goes out as it is.
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 128 || !marks[i]) continue;
        deviceOutput(entry, data + start, i - start);
        char utf8[3];
        std::size_t n = encodeCodePage437(c, utf8);
        deviceOutput(entry, utf8, n);
        start = i + 1;
    }
    deviceOutput(entry, data + start, size - start);
}

void UnitTable::writeRecordToUnit(UnitEntry& entry, const char* data, std::size_t size,
                                       bool leftOpen, const char* marks) {
    if (entry.kind == UnitKind::file) {
        fileOutput(entry, data, size);
        if (!leftOpen) fileOutput(entry, "\r\n", 2);
        return;
    }
    // Console kind: the first character is carriage control unless the line
    // continues a record left open.
    static const char blank = ' ';
    if (size == 0) {
        data = &blank;
        size = 1;
        marks = nullptr;
    }
    // On a terminal the blanks at the end of a record that ends its line are
    // not sent, so that a record padded past the terminal's width does not
    // wrap into an empty line; a record left open for an answer keeps them,
    // and so does one that overprints (carriage control '+'), whose blanks
    // clear what stands below them.
    if (!leftOpen && &entry == consoleOut_ && consoleWrittenPerRecord_ &&
        (entry.noAdvance || data[0] != '+')) {
        const std::size_t text = entry.noAdvance ? 0 : 1;
        while (size > text && data[size - 1] == ' ') --size;
    }
    if (entry.noAdvance) {
        consoleText(entry, data, marks, size);
    } else {
        char control = data[0];
        const char* separator = "";
        std::size_t separatorLength = 0;
        if (control == '0') {
            separator = entry.lineOpen ? "\r\n\r\n" : "\r\n";
            separatorLength = entry.lineOpen ? 4 : 2;
        } else if (control == '1') {
            separator = "\r\n\x0c\x08 \r";
            separatorLength = 6;
        } else if (control == '+') {
            separator = "\r";
            separatorLength = 1;
        } else if (entry.lineOpen) {
            separator = "\r\n";
            separatorLength = 2;
        }
        const std::size_t total = separatorLength + size - 1;
        if (!marks && &entry == consoleOut_ &&
            consoleOutputCount_ + total <= consoleOutput_.size()) {
            // The usual case: both pieces fit the console's collected output.
            char* out = consoleOutput_.data() + consoleOutputCount_;
            if (separatorLength == 2) {
                // The usual separator, CR LF, is stored as it is.
                out[0] = '\r';
                out[1] = '\n';
            } else {
                std::memcpy(out, separator, separatorLength);
            }
            std::memcpy(out + separatorLength, data + 1, size - 1);
            consoleOutputCount_ += total;
        } else {
            deviceOutput(entry, separator, separatorLength);
            consoleText(entry, data + 1, marks ? marks + 1 : nullptr, size - 1);
        }
    }
    entry.lineOpen = true;
    entry.noAdvance = leftOpen;
    if (&entry == consoleOut_ && consoleWrittenPerRecord_) flushConsole();
}

void UnitTable::startConsoleRead(UnitEntry& entry) {
    if (entry.kind != UnitKind::console || entry.device != Device::console) return;
    if (consoleShared_) {
        if (entry.lineOpen && !entry.noAdvance) consoleBytes("\r\n", 2);
        entry.noAdvance = false;
        entry.dropTypedLine();
        entry.atRecordStart = true;
    }
    flushConsole();
}

}  // namespace peltovar
