// The record input layer as the statement readers see it.
#pragma once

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
};

}  // namespace peltovar
