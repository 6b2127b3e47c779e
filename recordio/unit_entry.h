// One unit's entry: its file or device, its input buffer and its output buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recordio/byte_buffer.h"
#include "recordio/platform.h"

namespace peltovar {

inline constexpr int MAX_OPEN_UNITS = 20;
inline constexpr std::size_t FILE_NAME_LIMIT = 81;
inline constexpr int CONSOLE_BUFFER_SIZE = 132;
inline constexpr int FILE_BUFFER_SIZE = 1024;
// A line typed at the keyboard may hold at most this many characters.
inline constexpr int TYPED_LINE_LIMIT = 130;

enum class UnitKind { console, file };
enum class Device { none, console, nul, err };

struct UnitEntry {
    std::string fileName;
    int handle = -1;
    UnitKind kind = UnitKind::file;
    Device device = Device::none;
    // For the one-file-one-unit check: the full path of the name (of the
    // device name for a device), and the file the opening connected to.
    std::string fullPath;
    FileIdentity identity;
    // Input side.
    std::vector<char> inBuffer;
    int position = 0;
    int last = -1;
    bool atEnd = false;
    bool lastDeliveredLf = true;  // the data read so far end with an LF
    bool atRecordStart = true;
    bool seekable = true;
    // A regular file as far as the opening could tell (one to be created or
    // cut is taken to be one).
    bool diskFile = false;
    bool isTerminal = false;
    std::uint64_t refills = 0;
    // Bytes the next refills deliver before the handle is read again: bytes
    // a READ gave back, bytes read ahead from a pipe, and NUL or Ctrl-Z that
    // ended a read from a pipe. Of held[heldFrom...], the first heldReady
    // are data; the rest, NUL and Ctrl-Z only, wait for what follows them.
    std::string held;
    std::size_t heldFrom = 0;
    std::size_t heldReady = 0;
    // The line being read is longer than the look-ahead of its first byte:
    // its Ctrl-Z test is made when the block holding its end comes in.
    bool lineEndUnchecked = false;
    // The two bytes delivered last before the buffer's contents, for that test.
    char tail[2] = {'\n', '\n'};
    // Where the input stands, for the reports of READ errors: the line ends
    // taken, the bytes taken before the buffer's block, the offsets of the
    // first bytes of the line under way and of the line before it, whether
    // the last line end was supplied at the end of the data, and the line and
    // column (from 1) of the field under way.
    std::uint64_t lines = 0;
    std::uint64_t takenBefore = 0;
    std::uint64_t lineStart = 0;
    std::uint64_t lineStartBefore = 0;
    bool lineEndSupplied = false;
    std::uint64_t fieldLine = 1;
    std::uint64_t fieldColumn = 1;
    // Output side.
    ByteBuffer outBuffer;
    int outCount = 0;
    bool lineOpen = false;
    bool noAdvance = false;
    bool writeStarted = false;
    bool bufferDirty = false;
    bool failed = false;  // a write failed: nothing more is written to it
    // A disk file: the offset in the file where the buffer's bytes go, and
    // the end of the last whole record (its CR LF) among the bytes before it.
    long long bufferOffset = 0;
    long long recordsEnd = 0;

    // The line end just taken: one more line behind, the next one beginning
    // at `nextLineStart` of the bytes taken.
    void countLineEnd(std::uint64_t nextLineStart) {
        ++lines;
        lineStartBefore = lineStart;
        lineStart = nextLineStart;
    }
    // The line end taken last is given back: its line is under way again.
    void uncountLineEnd() {
        --lines;
        lineStart = lineStartBefore;
    }
    // The rest of a typed line in the buffer is dropped (the buffer holds
    // one line): it counts as taken, with its line end if that is still there.
    void dropTypedLine() {
        const auto size = static_cast<std::uint64_t>(last + 1);
        if (position <= last && inBuffer[static_cast<std::size_t>(last)] == '\n')
            countLineEnd(takenBefore + size);
        takenBefore += size;
        position = 0;
        last = -1;
    }
};

}  // namespace peltovar
