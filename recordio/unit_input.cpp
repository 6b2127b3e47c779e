// A unit's input side: buffer refills, records ending at CR or LF, Ctrl-Z and NUL, end of file.
#include <cstring>

#include "recordio/unit_input.h"

#include "recordio/error_catalogue.h"
#include "recordio/unit_table.h"

namespace peltovar {

namespace {

constexpr char CTRL_Z = 26;
bool junk(char c) { return c == CTRL_Z || c == '\0'; }

// A character of a record's text other than a blank, TAB, CR, NUL or Ctrl-Z.
bool holdsData(int c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0 && c != CTRL_Z;
}

// How far ahead of a line's first byte its end is looked for.
constexpr std::size_t LOOK_AHEAD_LIMIT = std::size_t{1} << 20;

// Input may hold at most this many Ctrl-Z and NUL bytes in a row; a longer
// run (/dev/zero, a sparse file, an endless pipe) fails the READ instead of
// being skipped to its end. A file can be read again from the start of the
// run; a pipe holds the run back until what follows shows it to be data, so
// files and pipes give the same result for the same bytes.
constexpr long JUNK_RUN_LIMIT = 65536;

std::size_t trailingJunk(const char* bytes, std::size_t count) {
    std::size_t n = 0;
    while (n < count && junk(bytes[count - 1 - n])) ++n;
    return n;
}

}  // namespace

// Follows the bytes of one line up to its end and tells whether its last
// character before the line end (LF, or CR LF) is Ctrl-Z.
class LineEndTest {
public:
    // Takes the line's next bytes; true once its end has been met.
    bool feed(const char* bytes, std::size_t count) {
        if (count == 0) return false;
        if (const void* lf = std::memchr(bytes, '\n', count)) {
            const auto k = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes);
            const int last = k >= 1 ? static_cast<unsigned char>(bytes[k - 1]) : last_;
            const int beforeLast = k >= 2 ? static_cast<unsigned char>(bytes[k - 2])
                                   : k == 1 ? last_
                                            : beforeLast_;
            ctrlZ_ = (last == '\r' ? beforeLast : last) == CTRL_Z;
            return ended_ = true;
        }
        // The last byte that is not NUL or Ctrl-Z, and the one before it.
        const std::size_t junkAtEnd = trailingJunk(bytes, count);
        if (junkAtEnd < count) {
            const std::size_t at = count - 1 - junkAtEnd;
            lastData_ = static_cast<unsigned char>(bytes[at]);
            beforeLastData_ = at >= 1 ? static_cast<unsigned char>(bytes[at - 1]) : last_;
        }
        beforeLast_ = count >= 2 ? static_cast<unsigned char>(bytes[count - 2]) : last_;
        last_ = static_cast<unsigned char>(bytes[count - 1]);
        return false;
    }
    // The data end within the line: the NUL and Ctrl-Z bytes at their end
    // are dropped and a line end is supplied after the rest.
    void endOfData() {
        ctrlZ_ = lastData_ == '\r' && beforeLastData_ == CTRL_Z;
        ended_ = true;
    }
    bool ended() const { return ended_; }
    bool ctrlZ() const { return ctrlZ_; }

private:
    int last_ = -1, beforeLast_ = -1;
    int lastData_ = -1, beforeLastData_ = -1;
    bool ended_ = false;
    bool ctrlZ_ = false;
};

// Sources without a buffer of their own offer no bytes to scan in place.
std::string_view InputSource::bufferedBytes() { return {}; }
std::string_view InputSource::bufferedBytesOfShortRecords() { return bufferedBytes(); }
void InputSource::takeBuffered(std::size_t) {}
bool InputSource::takeRecordEnd(std::size_t) { return false; }
void InputSource::markField(const char*) {}

InputPlace UnitInput::endOfData() const {
    const UnitEntry& e = *entry_;
    if (!e.lineEndSupplied || e.lines == 0) return here();
    // The place just before that line end, at the end of the line before.
    const std::uint64_t taken = e.takenBefore + static_cast<std::uint64_t>(e.position);
    return {e.lines, taken - e.lineStartBefore};
}

void UnitInput::raise(int errorNumber) { raiseRunTimeError(errorNumber); }

void UnitInput::refill() {
    UnitEntry& e = *entry_;
    char* buf = e.inBuffer.data();
    const long capacity = static_cast<long>(e.inBuffer.size());
    Platform& platform = units_.platform();
    if (e.device == Device::nul) {
        e.atEnd = true;
        raise(ERR_END_OF_FILE);
    }
    if (e.handle == STDIN_HANDLE) units_.console().flush();
    // A signal that asked the run to end is looked for once per block.
    units_.runEnding().checkInterrupt();
    if (e.lineEndUnchecked && e.last >= 0) {
        e.tail[0] = e.last >= 1 ? buf[e.last - 1] : e.tail[1];
        e.tail[1] = buf[e.last];
    }
    // The block is left: its bytes, all taken, count before the next one.
    e.takenBefore += static_cast<std::uint64_t>(e.position);
    e.position = 0;
    e.last = -1;
    long count = 0;
    int error = 0;
    // Read from a file or the keyboard now, not taken from what is held nor
    // from a pipe.
    const bool fromHandle = e.heldReady == 0 && (e.isTerminal || e.seekable);
    if (e.heldReady > 0) {
        // Bytes given back or read ahead come first, as they are.
        count = takeHeld(buf, capacity);
    } else if (!fromHandle) {
        count = readFromPipe(buf, capacity);
    } else if (e.isTerminal) {
        // A keyboard delivers one line per read. A character device that
        // gives blocks of NUL and Ctrl-Z only (/dev/zero) is read on, and a
        // run of them longer than JUNK_RUN_LIMIT fails the READ as in a file.
        for (long skipped = 0;;) {
            count = platform.readBytes(e.handle, buf, capacity, error);
            if (count < 0) units_.runEnding().checkInterrupt();
            if (count < 0) raise(ERR_READ_REFUSED);
            if (count == 0 || trailingJunk(buf, static_cast<std::size_t>(count)) <
                                  static_cast<std::size_t>(count))
                break;
            skipped += count;
            if (skipped > JUNK_RUN_LIMIT) raise(ERR_NOT_TEXT);
            units_.runEnding().checkInterrupt();
        }
    } else {
        // Files: fill the buffer, so that a short block really is the end of the data.
        while (count < capacity) {
            long n = platform.readBytes(e.handle, buf + count, capacity - count, error);
            if (n < 0) units_.runEnding().checkInterrupt();
            if (n < 0) raise(ERR_READ_REFUSED);
            if (n == 0) break;
            count += n;
        }
    }
    long raw = count;
    // A block shorter than the buffer is the end of the data.
    bool shortBlock = fromHandle && raw < capacity;
    // Ctrl-Z and NUL at the end of what was read are left for the next read,
    // so that only those at the very end of the data are ignored.
    while (fromHandle && count > 0 && junk(buf[count - 1])) --count;
    if (count < raw) {
        bool moved = e.seekable && platform.seekRelative(e.handle, -(raw - count));
        if (count == 0 && raw == capacity && moved) {
            // A whole block of them: they are ignored only when nothing but
            // more of them follows up to the end of the data, and a run longer
            // than JUNK_RUN_LIMIT fails the READ.
            long skipped = 0;
            for (;;) {
                units_.runEnding().checkInterrupt();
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
                    if (count < 0) units_.runEnding().checkInterrupt();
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
            e.lineEndSupplied = true;
        } else {
            units_.runEnding().checkInterrupt();
            e.atEnd = true;
            raise(ERR_END_OF_FILE);
        }
    } else {
        e.lineEndSupplied = false;
        if (shortBlock && buf[count - 1] != '\n' && e.seekable) {
            // The data end here (a short block), without a line end: one is
            // supplied. A full block whose last bytes were Ctrl-Z or NUL left
            // for the next read is not the end, and its line goes on there.
            buf[count++] = '\n';
            e.lineEndSupplied = true;
        }
    }
    if (e.kind == UnitKind::console && e.isTerminal) {
        long content = count;
        if (buf[content - 1] == '\n') --content;
        if (content > 0 && buf[content - 1] == '\r') --content;
        if ((count == capacity && buf[count - 1] != '\n') || content > TYPED_LINE_LIMIT)
            raise(ERR_TERMINAL_OVERFLOW);
        if (buf[count - 1] != '\n' && count < capacity) {
            buf[count++] = '\n';
            e.lineEndSupplied = true;
        }
    }
    if (e.lineEndUnchecked) {
        // A line too long to be looked through from its start: its Ctrl-Z
        // test is made when the block holding its end comes in.
        if (const void* lf = std::memchr(buf, '\n', static_cast<std::size_t>(count))) {
            e.lineEndUnchecked = false;
            long k = static_cast<const char*>(lf) - buf - 1;
            auto byteAt = [&](long i) { return i >= 0 ? buf[i] : e.tail[2 + i]; };
            if (byteAt(k) == '\r') --k;
            if (byteAt(k) == CTRL_Z) {
                e.atEnd = true;
                raise(ERR_END_OF_FILE);
            }
        }
    }
    e.lastDeliveredLf = buf[count - 1] == '\n';
    e.position = 0;
    e.last = static_cast<int>(count - 1);
    ++e.refills;
}

long UnitInput::takeHeld(char* buf, long capacity) {
    UnitEntry& e = *entry_;
    const std::size_t n = std::min(e.heldReady, static_cast<std::size_t>(capacity));
    std::memcpy(buf, e.held.data() + e.heldFrom, n);
    e.heldFrom += n;
    e.heldReady -= n;
    if (e.heldFrom == e.held.size()) {
        e.held.clear();
        e.heldFrom = 0;
    }
    return static_cast<long>(n);
}

void UnitInput::holdRead(const char* bytes, std::size_t count) {
    UnitEntry& e = *entry_;
    if (e.heldFrom > 0 && e.heldFrom >= e.held.size() / 2) {
        e.held.erase(0, e.heldFrom);
        e.heldFrom = 0;
    }
    e.held.append(bytes, count);
    const std::size_t heldCount = e.held.size() - e.heldFrom;
    const std::size_t junkAtEnd = trailingJunk(bytes, count);
    // Bytes before data are data. A pipe cannot hold back without end: a
    // longer run of NUL and Ctrl-Z fails the READ, as a long run in a file does.
    if (junkAtEnd < count) e.heldReady = heldCount - junkAtEnd;
    if (heldCount - e.heldReady > static_cast<std::size_t>(JUNK_RUN_LIMIT)) raise(ERR_NOT_TEXT);
}

long UnitInput::readFromPipe(char* buf, long capacity) {
    UnitEntry& e = *entry_;
    for (;;) {
        int error = 0;
        const long n = units_.platform().readBytes(e.handle, buf, capacity, error);
        if (n < 0) units_.runEnding().checkInterrupt();
        if (n < 0) raise(ERR_READ_REFUSED);
        if (n == 0) {
            // NUL and Ctrl-Z at the very end of the data are ignored.
            e.held.clear();
            e.heldFrom = 0;
            return 0;
        }
        const auto count = static_cast<std::size_t>(n);
        if (e.held.size() == e.heldFrom) {
            const std::size_t junkAtEnd = trailingJunk(buf, count);
            if (junkAtEnd < count) {
                e.held.assign(buf + count - junkAtEnd, junkAtEnd);
                e.heldFrom = 0;
                return static_cast<long>(count - junkAtEnd);
            }
        }
        // Only NUL and Ctrl-Z so far: what follows decides.
        holdRead(buf, count);
        if (e.heldReady > 0) return takeHeld(buf, capacity);
        units_.runEnding().checkInterrupt();
    }
}

void UnitInput::giveBack(std::string_view before, std::string_view bytes) {
    UnitEntry& e = *entry_;
    std::string front(bytes);
    if (e.position <= e.last) {
        const auto rest = static_cast<std::size_t>(e.last - e.position + 1);
        front.append(e.inBuffer.data() + e.position, rest);
    }
    // The bytes given back, none of them a line end, are taken again later.
    e.takenBefore += static_cast<std::uint64_t>(e.position) - bytes.size();
    e.heldReady += front.size();
    e.held.replace(0, e.heldFrom, front);
    e.heldFrom = 0;
    e.position = 0;
    e.last = -1;
    if (!before.empty()) {
        e.tail[1] = before.back();
        e.tail[0] = before.size() >= 2 ? before[before.size() - 2] : e.tail[0];
    }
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
    } else if (lineAheadEndsInCtrlZ()) {
        // The same for a line longer than what the buffer still holds.
        e.atEnd = true;
        raise(ERR_END_OF_FILE);
    }
}

bool UnitInput::lineEndsInNextBlock(LineEndTest& line) {
    // The next block of the file, read as the next refill reads it: when the
    // line ends in it, it is held for that refill instead of being read twice.
    UnitEntry& e = *entry_;
    Platform& platform = units_.platform();
    // A signal that asked the run to end is looked for once per block, here
    // as in a refill.
    units_.runEnding().checkInterrupt();
    const long capacity = static_cast<long>(e.inBuffer.size());
    e.held.resize(static_cast<std::size_t>(capacity));
    long count = 0;
    while (count < capacity) {
        int error = 0;
        const long n = platform.readBytes(e.handle, e.held.data() + count, capacity - count, error);
        if (n < 0) units_.runEnding().checkInterrupt();
        if (n < 0) raise(ERR_READ_REFUSED);
        if (n == 0) break;
        count += n;
    }
    const auto data = static_cast<std::size_t>(count) -
                      trailingJunk(e.held.data(), static_cast<std::size_t>(count));
    LineEndTest probe = line;
    if (data == 0 || !(probe.feed(e.held.data(), data) || count < capacity)) {
        e.held.clear();
        platform.seekRelative(e.handle, -count);
        return false;
    }
    if (!probe.ended()) probe.endOfData();
    line = probe;
    // Ctrl-Z and NUL at its end are left for the next read, as a refill leaves them.
    e.held.resize(data);
    e.heldReady = data;
    platform.seekRelative(e.handle, -(count - static_cast<long>(data)));
    return true;
}

bool UnitInput::lineAheadEndsInCtrlZ() {
    UnitEntry& e = *entry_;
    LineEndTest line;
    const auto rest = static_cast<std::size_t>(e.last - e.position + 1);
    if (line.feed(e.inBuffer.data() + e.position, rest) ||
        line.feed(e.held.data() + e.heldFrom, e.held.size() - e.heldFrom))
        return line.ctrlZ();
    // A keyboard delivers whole lines.
    if (e.isTerminal) return false;
    Platform& platform = units_.platform();
    if (e.handle == STDIN_HANDLE) units_.console().flush();
    if (e.seekable && e.held.empty() && lineEndsInNextBlock(line)) return line.ctrlZ();
    char chunk[FILE_BUFFER_SIZE];
    std::size_t ahead = 0;
    while (!line.ended() && ahead < LOOK_AHEAD_LIMIT) {
        units_.runEnding().checkInterrupt();
        int error = 0;
        const long n = platform.readBytes(e.handle, chunk, sizeof chunk, error);
        if (n < 0) units_.runEnding().checkInterrupt();
        if (n < 0) raise(ERR_READ_REFUSED);
        if (n == 0) {
            if (!e.seekable) {
                // NUL and Ctrl-Z at the very end of the data are ignored.
                e.held.resize(e.heldFrom + e.heldReady);
            }
            line.endOfData();
            break;
        }
        const auto count = static_cast<std::size_t>(n);
        ahead += count;
        if (!e.seekable) holdRead(chunk, count);
        line.feed(chunk, count);
    }
    // A file is read again from where the look-ahead began.
    if (e.seekable) platform.seekRelative(e.handle, -static_cast<long>(ahead));
    if (!line.ended()) {
        e.lineEndUnchecked = true;
        e.tail[0] = e.tail[1] = '\n';
        return false;
    }
    return line.ctrlZ();
}

int UnitInput::nextInputChar() {
    prepareNextByte();
    UnitEntry& e = *entry_;
    char c = e.inBuffer[static_cast<std::size_t>(e.position++)];
    if (c == '\n') {
        e.atRecordStart = true;
        e.countLineEnd(e.takenBefore + static_cast<std::uint64_t>(e.position));
    }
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
        if (e.inBuffer[static_cast<std::size_t>(e.position)] == '\n') {
            e.atRecordStart = false;
            e.uncountLineEnd();
        }
    }
}

void UnitInput::skipRestOfRecord() {
    UnitEntry& e = *entry_;
    skippedDataLine_ = 0;
    const std::uint64_t line = e.lines + 1;
    if (e.kind == UnitKind::console && e.isTerminal) {
        // The buffer holds exactly the typed line.
        if (e.position == 0) {
            if (holdsData(nextInputChar())) skippedDataLine_ = line;
        }
        for (int i = e.position; i <= e.last && skippedDataLine_ == 0; ++i) {
            if (holdsData(static_cast<unsigned char>(e.inBuffer[static_cast<std::size_t>(i)])))
                skippedDataLine_ = line;
        }
        e.dropTypedLine();
        e.atRecordStart = true;
    } else {
        for (int c = nextInputChar(); c != '\n'; c = nextInputChar()) {
            if (skippedDataLine_ == 0 && holdsData(c)) skippedDataLine_ = line;
        }
    }
    if (e.kind == UnitKind::console) e.lineOpen = false;
}

std::uint64_t UnitInput::findFurtherData() {
    UnitEntry& e = *entry_;
    // Only a disk file is read on: a terminal or a pipe could keep the run
    // waiting for input nobody means to give.
    if (e.atEnd || !e.diskFile || e.kind != UnitKind::file) return 0;
    // The search ends where a READ would fail (the end of the data, input
    // that is not text): the caller says nothing more of it.
    for (;;) {
        const std::uint64_t line = e.lines + 1;
        if (holdsData(nextInputChar())) return line;
    }
}

}  // namespace peltovar
