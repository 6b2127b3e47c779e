// The input side of one unit as the readers see it: refills, Ctrl-Z and NUL, giving bytes back.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "recordio/input_source.h"
#include "recordio/unit_entry.h"

namespace peltovar {

class UnitTable;
class LineEndTest;

// A place in a unit's input: its line and its column, counted from 1.
struct InputPlace {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// The input side of one unit, as the statement readers see it.
class UnitInput final : public InputSource {
public:
    explicit UnitInput(UnitTable& units) : units_(units) {}
    void bind(UnitEntry* entry) { entry_ = entry; }
    int nextInputChar() override;
    void ungetInputChar() override;
    void skipRestOfRecord() override;
    [[noreturn]] void raise(int errorNumber) override;
    // The rest of the buffer, refilled first when it is used up; never empty.
    std::string_view bufferedBytes() override {
        const std::string_view ready = readyBytes();
        return ready.empty() ? preparedBytes() : ready;
    }
    std::string_view bufferedBytesOfShortRecords() override {
        UnitEntry& e = *entry_;
        if (e.position > e.last || (e.atRecordStart && !shortLineStarts())) return preparedBytes();
        return {e.inBuffer.data() + e.position, static_cast<std::size_t>(e.last - e.position + 1)};
    }
    // The rest of the buffer if its next byte can be taken as it is; empty
    // when the buffer must be refilled or a record's first byte checked.
    std::string_view readyBytes() const {
        const UnitEntry& e = *entry_;
        if (e.position > e.last || e.atRecordStart) return {};
        return {e.inBuffer.data() + e.position, static_cast<std::size_t>(e.last - e.position + 1)};
    }
    void takeBuffered(std::size_t count) override {
        entry_->position += static_cast<int>(count);
    }
    // Moves past `count` bytes and the LF, or CR LF, after them when these
    // are in the buffer, as takeBuffered and skipRestOfRecord would.
    bool takeRecordEnd(std::size_t count) override {
        UnitEntry& e = *entry_;
        // A typed line is dropped whole by skipRestOfRecord.
        if (e.kind == UnitKind::console && e.isTerminal) return false;
        const char* const buf = e.inBuffer.data();
        int at = e.position + static_cast<int>(count);
        if (at < e.last && buf[at] == '\r') ++at;
        if (at > e.last || buf[at] != '\n') return false;
        e.position = at + 1;
        e.atRecordStart = true;
        e.countLineEnd(e.takenBefore + static_cast<std::uint64_t>(e.position));
        skippedDataLine_ = 0;
        if (e.kind == UnitKind::console) e.lineOpen = false;
        return true;
    }
    UnitEntry* entry() { return entry_; }
    void markField(const char* at) override {
        UnitEntry& e = *entry_;
        const InputPlace place = placeAt(e.takenBefore + static_cast<std::uint64_t>(at - e.inBuffer.data()));
        e.fieldLine = place.line;
        e.fieldColumn = place.column;
    }
    // The place of the next byte to be read.
    InputPlace here() const {
        return placeAt(entry_->takenBefore + static_cast<std::uint64_t>(entry_->position));
    }
    // Where the data ended: after the last byte, or before a line end
    // supplied after it.
    InputPlace endOfData() const;
    // The place of the field marked last.
    InputPlace fieldPlace() const { return {entry_->fieldLine, entry_->fieldColumn}; }
    // The line of the rest of a record that the last skipRestOfRecord
    // passed over when it held a character other than a blank, TAB or CR;
    // 0 when it held none.
    std::uint64_t skippedDataLine() const { return skippedDataLine_; }
    void forgetSkippedData() { skippedDataLine_ = 0; }
    // Reads on from here for the first character of further data (anything
    // but blanks, TAB, line ends, NUL and Ctrl-Z) and returns its line, or 0
    // when the data end without one. The end of the data, input that is not
    // text and a refused read end the search with the RunTimeError a READ
    // would meet, for the caller to take as its end. Only a disk file is
    // searched; for any other unit the result is 0.
    std::uint64_t findFurtherData();
    // Puts `bytes`, which were delivered last, back before the rest of the
    // buffer: the next reads deliver them again. `before` ends with the
    // bytes delivered before them.
    void giveBack(std::string_view before, std::string_view bytes);

private:
    static constexpr char CTRL_Z = 26;
    // The place of the byte at `offset` of the bytes taken, on the line under way.
    InputPlace placeAt(std::uint64_t offset) const {
        return {entry_->lines + 1, offset - entry_->lineStart + 1};
    }
    // Makes the next byte ready to be taken: refills the buffer when it is
    // used up, and at a record's start ends the input if the record's last
    // character before its line end is Ctrl-Z.
    void prepareNextByte() {
        UnitEntry& e = *entry_;
        if (e.position > e.last) refill();
        if (e.atRecordStart) checkRecordStart();
    }
    void checkRecordStart();
    // checkRecordStart for a record whose line end is among the next eight
    // bytes of the buffer, made in place: true when the record may be read
    // (it is then under way); false when checkRecordStart must decide.
    bool shortLineStarts() {
        UnitEntry& e = *entry_;
        if constexpr (std::endian::native != std::endian::little) return false;
        if (e.last - e.position < 7) return false;
        const char* const at = e.inBuffer.data() + e.position;
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        constexpr std::uint64_t ONES = 0x0101010101010101U;
        const std::uint64_t x = word ^ (ONES * '\n');
        // The lowest high bit set marks the first LF.
        const std::uint64_t lf = (x - ONES) & ~x & (ONES * 0x80U);
        if (lf == 0) return false;
        int k = std::countr_zero(lf) / 8;
        if (k >= 1 && at[k - 1] == '\r') --k;
        if (k >= 1 && at[k - 1] == CTRL_Z) return false;
        e.atRecordStart = false;
        return true;
    }
    // Whether the line starting at the buffer's position, whose end is not
    // in the buffer, ends in Ctrl-Z: its end is looked for in what is held
    // and then read ahead (a file moves back afterwards; a pipe keeps what
    // was read). A line longer than the look-ahead is left to the refill
    // that brings its end.
    bool lineAheadEndsInCtrlZ();
    // The first step of that look-ahead on a file: reads the next block as
    // the next refill would and, when the line ends in it, holds it for
    // that refill and tells `line`; false, the file moved back, otherwise.
    bool lineEndsInNextBlock(LineEndTest& line);
    // bufferedBytes() when the next byte must be made ready first.
    std::string_view preparedBytes();
    void refill();
    // One read of a pipe into the buffer: what has arrived, without the
    // NUL and Ctrl-Z at its end, which are held until later bytes show them
    // to be data; at the end of the data they are dropped. 0 at the end.
    long readFromPipe(char* buf, long capacity);
    // Takes up to `capacity` of the held data bytes into the buffer.
    long takeHeld(char* buf, long capacity);
    // Holds bytes read from a pipe after those already held; a run of NUL
    // and Ctrl-Z longer than a pipe may hold back fails the READ.
    void holdRead(const char* bytes, std::size_t count);
    UnitTable& units_;
    UnitEntry* entry_ = nullptr;
    std::uint64_t skippedDataLine_ = 0;
};

}  // namespace peltovar
