// The record input layer as the statement readers see it.
#pragma once

#include <cstddef>
#include <string_view>

namespace peltovar {

// Characters of a unit's input, record by record. A record ends at its first
// CR or LF; the source supplies a final LF when the data end without one.
class InputSource {
public:
    virtual ~InputSource() = default;
    // The next byte (0 to 255) of the input, refilling the buffer as needed;
    // end of file and refused reads are run-time errors raised here.
    virtual int nextInputChar() = 0;
    // Steps back by one byte (to leave a CR or LF in place).
    virtual void ungetInputChar() = 0;
    // Consumes the rest of the current record, its LF included.
    virtual void skipRestOfRecord() = 0;
    // Raises the run-time error of the statement under way; never returns.
    [[noreturn]] virtual void raise(int errorNumber) = 0;

    // The bytes held in the buffer from the next one on, for a reader that
    // scans them in place instead of asking for them one by one. Asking is
    // taking the next byte without moving past it: the buffer is refilled,
    // and a record's first byte checked, as nextInputChar does, with the same
    // errors. The bytes may run on past the record's end: a reader stops at
    // the first CR or LF. Empty when the source keeps no such buffer; the
    // reader then goes byte by byte.
    virtual std::string_view bufferedBytes();
    // bufferedBytes() for a reader of records that are mostly short, such
    // as rows of a few values: the check of a record's first byte is first
    // made on the next few bytes, in place.
    virtual std::string_view bufferedBytesOfShortRecords();
    // Moves past the first `count` bytes of bufferedBytes(), none of which
    // may be an LF (a record end is always taken with nextInputChar,
    // skipRestOfRecord or takeRecordEnd). The bytes offered stay where they
    // are until the source is asked for anything but takeBuffered: a reader
    // may take them a few at a time. While a statement is under way its
    // reader is the source's only user.
    virtual void takeBuffered(std::size_t count);
    // Takes the first `count` bytes of bufferedBytes() and the record end
    // right after them, when that end (an LF, or a CR and its LF) is among
    // those bytes: as takeBuffered(count) and then skipRestOfRecord() take
    // them. False, with nothing taken, otherwise (always for a source
    // without a buffer).
    virtual bool takeRecordEnd(std::size_t count);
    // The field under way begins at `at`, one of the bytes bufferedBytes()
    // offered, for the place its error reports name.
    virtual void markField(const char* at);
};

}  // namespace peltovar
