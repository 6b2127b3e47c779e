// Console output: carriage control, the line state, the terminal's translation, standard output in blocks.
#include <algorithm>
#include <cstring>

#include "recordio/console_output.h"

#include "recordio/code_page_437.h"
#include "recordio/error_catalogue.h"

namespace peltovar {

void ConsoleOutput::attach(UnitEntry& out, bool shared, bool stdoutIsTerminal) {
    out_ = &out;
    shared_ = shared;
    writtenPerRecord_ = stdoutIsTerminal && platform_.isTerminal(STDOUT_HANDLE);
    collected_.allocate(writtenPerRecord_ ? 4096 : 65536);
    translate_ = writtenPerRecord_ && platform_.terminalIsUtf8();
}

void ConsoleOutput::putBytes(const char* data, std::size_t size) {
    while (size > 0) {
        if (count_ == collected_.size()) flush();
        std::size_t n = std::min(size, collected_.size() - count_);
        std::memcpy(collected_.data() + count_, data, n);
        count_ += n;
        data += n;
        size -= n;
    }
}

void ConsoleOutput::flush() {
    if (count_ == 0) return;
    std::size_t n = count_;
    count_ = 0;
    int error = 0;
    if (out_->failed) return;
    if (!platform_.writeBytes(STDOUT_HANDLE, collected_.data(), static_cast<long>(n), error)) {
        out_->failed = true;
        failure_ = noSpaceError(error)                ? Failure::noSpace
                   : runEnding_.gaveWayToSignal(error) ? Failure::signal
                                                       : Failure::lost;
        // A lost console (standard output closed, or a pipe whose reader has
        // gone) is only a view of the job: nothing more is written to it, and
        // the run goes on as if its writes had succeeded, so that the files
        // are completed; the loss is reported when the run ends. A full device
        // ends the run as for any file, and a signal as at any other wait.
        if (!runEnding_.ending() && failure_ != Failure::lost) {
            // Whatever statement is under way, the write that failed is the console's.
            runEnding_.writeFailed(error, ERR_NO_SPACE, StatementKind::write, out_->fileName);
        }
    }
}

void ConsoleOutput::deviceOutput(UnitEntry& entry, const char* data, std::size_t size) {
    if (entry.device == Device::nul || size == 0) return;
    if (&entry == out_ || entry.device == Device::console) {
        putBytes(data, size);
        return;
    }
    // ERR: standard error, written as the record ends.
    if (entry.failed) return;
    flush();
    int error = 0;
    if (!platform_.writeBytes(entry.handle, data, static_cast<long>(size), error)) {
        entry.failed = true;
        runEnding_.writeFailed(error, writeErrorNumber(error));
    }
}

void ConsoleOutput::text(UnitEntry& entry, const char* data, const char* marks,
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

void ConsoleOutput::writeRecordSlowly(UnitEntry& entry, const char* data, std::size_t size,
                                      bool leftOpen, const char* marks) {
    // The first character is carriage control unless the line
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
    if (!leftOpen && &entry == out_ && writtenPerRecord_ &&
        (entry.noAdvance || data[0] != '+')) {
        const std::size_t text = entry.noAdvance ? 0 : 1;
        while (size > text && data[size - 1] == ' ') --size;
    }
    if (entry.noAdvance) {
        text(entry, data, marks, size);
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
        if (!marks && &entry == out_ &&
            count_ + total <= collected_.size()) {
            // The usual case: both pieces fit the console's collected output.
            char* out = collected_.data() + count_;
            if (separatorLength == 2) {
                // The usual separator, CR LF, is stored as it is.
                out[0] = '\r';
                out[1] = '\n';
            } else {
                std::memcpy(out, separator, separatorLength);
            }
            std::memcpy(out + separatorLength, data + 1, size - 1);
            count_ += total;
        } else {
            deviceOutput(entry, separator, separatorLength);
            text(entry, data + 1, marks ? marks + 1 : nullptr, size - 1);
        }
    }
    entry.lineOpen = true;
    entry.noAdvance = leftOpen;
    if (&entry == out_ && writtenPerRecord_) flush();
}

void ConsoleOutput::startRead(UnitEntry& entry) {
    if (entry.kind != UnitKind::console || entry.device != Device::console) return;
    if (shared_) {
        if (entry.lineOpen && !entry.noAdvance) putBytes("\r\n", 2);
        entry.noAdvance = false;
        entry.dropTypedLine();
        entry.atRecordStart = true;
    }
    flush();
}

}  // namespace peltovar
