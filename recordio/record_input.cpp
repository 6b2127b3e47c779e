// Record input: a unit's input buffer, refilled by reads of up to its size;
// records ending at CR or LF; the final LF supplied; Ctrl-Z and NUL at the end
// of the data ignored; the typed-line limit; end of file.
#include <cstring>

#include "recordio/engine.h"
#include "recordio/error_catalogue.h"

namespace peltovar {

namespace {
constexpr char CTRL_Z = 26;
bool junk(char c) { return c == CTRL_Z || c == '\0'; }
// A file may hold at most this many Ctrl-Z and NUL bytes in a row; a longer
// run (/dev/zero, a sparse file) fails the READ instead of being skipped to
// its end.
constexpr long JUNK_RUN_LIMIT = 65536;
}  // namespace

// Sources without a buffer of their own offer no bytes to scan in place.
std::string_view InputSource::bufferedBytes() { return {}; }
void InputSource::takeBuffered(std::size_t) {}

void UnitInput::raise(int errorNumber) { engine_.runTimeError(errorNumber); }

void UnitInput::refill() {
    UnitEntry& e = *entry_;
    char* buf = e.inBuffer.data();
    const long capacity = static_cast<long>(e.inBuffer.size());
    Platform& platform = engine_.platform();
    if (e.device == Device::nul) {
        e.atEnd = true;
        raise(ERR_END_OF_FILE);
    }
    if (e.handle == STDIN_HANDLE) engine_.flushConsole();
    // A signal that asked the run to end is looked for once per block.
    engine_.checkInterrupt();
    long count = 0;
    int error = 0;
    if (e.isTerminal || !e.seekable) {
        // A keyboard delivers one line per read, a pipe what has arrived so far.
        count = platform.readBytes(e.handle, buf, capacity, error);
        if (count < 0) engine_.checkInterrupt();
        if (count < 0) raise(ERR_READ_REFUSED);
    } else {
        // Files: fill the buffer, so that a short block really is the end of the data.
        while (count < capacity) {
            long n = platform.readBytes(e.handle, buf + count, capacity - count, error);
            if (n < 0) engine_.checkInterrupt();
            if (n < 0) raise(ERR_READ_REFUSED);
            if (n == 0) break;
            count += n;
        }
    }
    long raw = count;
    // A block shorter than the buffer is the end of the data.
    bool shortBlock = raw < capacity;
    // Ctrl-Z and NUL at the end of what was read are left for the next read,
    // so that only those at the very end of the data are ignored.
    while (count > 0 && junk(buf[count - 1])) --count;
    if (count < raw) {
        bool moved = e.seekable && platform.seekRelative(e.handle, -(raw - count));
        if (count == 0 && raw == capacity && moved) {
            // A whole block of them: they are ignored only when nothing but
            // more of them follows up to the end of the data, and a run longer
            // than JUNK_RUN_LIMIT fails the READ.
            long skipped = 0;
            for (;;) {
                engine_.checkInterrupt();
                long n = platform.readBytes(e.handle, buf, capacity, error);
                if (n <= 0) break;
                long run = 0;
                while (run < n && junk(buf[run])) ++run;
                const bool data = run < n;
                if (skipped + run > JUNK_RUN_LIMIT) raise(ERR_NOT_TEXT);
                skipped += n;
                if (data) {
                    platform.seekRelative(e.handle, -skipped);
                    count = platform.readBytes(e.handle, buf, capacity, error);
                    if (count < 0) engine_.checkInterrupt();
                    if (count < 0) raise(ERR_READ_REFUSED);
                    shortBlock = count < capacity;
                    break;
                }
            }
        }
    }
    if (count == 0) {
        if (!e.lastDeliveredLf) {
            buf[0] = '\n';
            count = 1;
        } else {
            engine_.checkInterrupt();
            e.atEnd = true;
            raise(ERR_END_OF_FILE);
        }
    } else if (shortBlock && buf[count - 1] != '\n' && e.seekable) {
        // The data end here (a short block), without a line end: one is
        // supplied. A full block whose last bytes were Ctrl-Z or NUL left for
        // the next read is not the end, and its line goes on there.
        buf[count++] = '\n';
    }
    if (e.kind == UnitKind::console && e.isTerminal) {
        long content = count;
        if (buf[content - 1] == '\n') --content;
        if (content > 0 && buf[content - 1] == '\r') --content;
        if ((count == capacity && buf[count - 1] != '\n') || content > TYPED_LINE_LIMIT)
            raise(ERR_TERMINAL_OVERFLOW);
        if (buf[count - 1] != '\n' && count < capacity) buf[count++] = '\n';
    }
    e.lastDeliveredLf = buf[count - 1] == '\n';
    e.position = 0;
    e.last = static_cast<int>(count - 1);
    ++e.refills;
}

void UnitInput::checkRecordStart() {
    // A line whose last character before its line end is Ctrl-Z ends the input.
    UnitEntry& e = *entry_;
    e.atRecordStart = false;
    const char* buf = e.inBuffer.data();
    const void* lf = std::memchr(buf + e.position, '\n',
                                 static_cast<std::size_t>(e.last - e.position + 1));
    if (lf) {
        long k = static_cast<const char*>(lf) - buf;
        if (k - 1 >= e.position && buf[k - 1] == '\r') --k;
        if (k - 1 >= e.position && buf[k - 1] == CTRL_Z) {
            e.atEnd = true;
            raise(ERR_END_OF_FILE);
        }
    }
}

int UnitInput::nextInputChar() {
    prepareNextByte();
    UnitEntry& e = *entry_;
    char c = e.inBuffer[static_cast<std::size_t>(e.position++)];
    if (c == '\n') e.atRecordStart = true;
    return static_cast<unsigned char>(c);
}

std::string_view UnitInput::preparedBytes() {
    prepareNextByte();
    const UnitEntry& e = *entry_;
    return {e.inBuffer.data() + e.position, static_cast<std::size_t>(e.last - e.position + 1)};
}

void UnitInput::ungetInputChar() {
    UnitEntry& e = *entry_;
    if (e.position > 0) {
        --e.position;
        if (e.inBuffer[static_cast<std::size_t>(e.position)] == '\n') e.atRecordStart = false;
    }
}

void UnitInput::skipRestOfRecord() {
    UnitEntry& e = *entry_;
    if (e.kind == UnitKind::console && e.isTerminal) {
        // The buffer holds exactly the typed line.
        if (e.position == 0) nextInputChar();
        e.position = 0;
        e.last = -1;
        e.atRecordStart = true;
    } else {
        while (nextInputChar() != '\n') {
        }
    }
    if (e.kind == UnitKind::console) e.lineOpen = false;
}

void RecordIoEngine::startConsoleRead(UnitEntry& entry) {
    if (entry.kind != UnitKind::console || entry.device != Device::console) return;
    if (consoleShared_) {
        if (entry.lineOpen && !entry.noAdvance) consoleBytes("\r\n", 2);
        entry.noAdvance = false;
        entry.position = 0;
        entry.last = -1;
        entry.atRecordStart = true;
    }
    flushConsole();
}

}  // namespace peltovar
