// The output side of the record formatter: write statements, item editing,
// record assembly with tabs and pending blanks, and list-directed writes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "recordio/engine.h"
#include "recordio/error_catalogue.h"

namespace peltovar {

// Builds each output record in record_ and sends it to the unit when it is complete. A formatted
// write runs from beginWrite() through putItem() to endWrite(): each element asks the interpreter
// for its next descriptor, is edited into scratch_ and is placed at recordNext_. recordNext_ is
// where the next character goes, while recordLength_ is the end of what has been placed, and only
// that much is written out. The tab methods and newRecord() serve reading too, where they work on
// the input column state. List-directed writes use the same record but no interpreter.
void RecordIoEngine::beginWrite(int unit, FormatProgram program) {
    UnitEntry& entry = lookup(unit, false);
    beginStatement(StatementKind::write, entry);
    reading_ = false;
    interpreter_.begin(program);
    // Starts from a blank record even if an earlier statement failed and left characters behind.
    clearRecord();
    markLiterals_ = translateConsole_ && &entry == consoleOut_;
}

// Moves the position without storing anything. Unused parts of the record are already blank, so a
// gap appears only once something is placed after it; blanks at the very end never lengthen the
// record.
void RecordIoEngine::placeBlanks(std::int64_t count) {
    if (count > 0) recordNext_ += count;
}

void RecordIoEngine::growRecord(std::int64_t end) {
    // Growth at least doubles the buffer, so repeated small additions stay cheap: at size 100 with
    // end 120, max(122, 200) gives 200, and recordRoom_ becomes 198. The new part must be filled
    // with blanks, because skipped columns are never written explicitly.
    const auto size = static_cast<std::int64_t>(record_.size());
    // Room for the line end a file record gets, too.
    record_.resize(static_cast<std::size_t>(std::max(end + 2, size * 2)), ' ');
    recordRoom_ = static_cast<std::int64_t>(record_.size()) - 2;
}

// recordMarks_ runs parallel to record_, one byte per character. Ordinary text stores 0 rather
// than skipping the step, so that it clears the mark of a literal it overwrites after a tab to the
// left.
void RecordIoEngine::markPlaced(std::int64_t at, std::int64_t size, bool fromLiteral) {
    if (recordMarks_.size() < record_.size()) recordMarks_.resize(record_.size(), 0);
    std::memset(recordMarks_.data() + at, fromLiteral ? 1 : 0, static_cast<std::size_t>(size));
}

void RecordIoEngine::placeCharsSlowly(const char* data, std::int64_t size, bool fromLiteral) {
    const std::int64_t end = recordNext_ + size;
    if (end + 2 > static_cast<std::int64_t>(record_.size())) growRecord(end);
    copyBytes(record_.data() + recordNext_, data, static_cast<std::size_t>(size));
    if (markLiterals_) markPlaced(recordNext_, size, fromLiteral);
    recordNext_ = end;
    // The length only rises: after a tab back, overwriting earlier columns must not cut off what
    // stands to their right.
    if (end > recordLength_) recordLength_ = end;
}

void RecordIoEngine::placeAsterisks(std::int32_t w) {
    static const char stars[] = "********************************";
    // Works in pieces of up to 32, the length of stars: a width of 70 is placed as 32, 32 and 6. A
    // width of zero or less places nothing.
    for (std::int64_t left = w; left > 0;) {
        std::int64_t n = std::min<std::int64_t>(left, 32);
        placeChars(stars, n);
        left -= n;
    }
}

// Blanks the record again after it has been written (or after a statement
// that failed while writing it), its line end included.
void RecordIoEngine::clearRecord() {
    if (recordLength_ > 0) {
        // Only the used part needs blanking, as the rest was never touched. The 2 extra bytes may
        // reach past the buffer when recordLength_ already includes a line end, hence the min().
        const std::size_t used =
            std::min(static_cast<std::size_t>(recordLength_) + 2, record_.size());
        std::memset(record_.data(), ' ', used);
        if (!recordMarks_.empty())
            std::memset(recordMarks_.data(), 0, std::min(used, recordMarks_.size()));
    }
    recordLength_ = 0;
    recordNext_ = 0;
}

void RecordIoEngine::endOutputRecord(bool leftOpen) {
    UnitEntry& entry = *unit_;
    if (entry.kind == UnitKind::file && !leftOpen) {
        // The line end goes out with the record, in one piece.
        const auto length = static_cast<std::size_t>(recordLength_);
        record_[length] = '\r';
        record_[length + 1] = '\n';
        // Counted before the output call so that clearRecord() also blanks the CR and LF. Without
        // it, an empty record would keep length 0, and clearRecord() would leave both bytes in the
        // buffer.
        recordLength_ += 2;
        fileOutput(entry, record_.data(), length + 2);
    } else {
        // Here the record goes without a line end, and leftOpen is passed on. The marks are passed
        // only when this statement keeps them.
        writeRecordToUnit(entry, record_.data(), static_cast<std::size_t>(recordLength_), leftOpen,
                          markLiterals_ ? recordMarks_.data() : nullptr);
    }
    clearRecord();
}

void RecordIoEngine::literal(const std::uint8_t* text, std::int32_t length) {
    if (reading_) runTimeError(ERR_LITERAL_ON_INPUT);
    placeChars(reinterpret_cast<const char*>(text), length, true);
}

void RecordIoEngine::newRecord() {
    if (reading_) {
        // The column state describes one record only, so it all starts over; a tab still pending
        // for the old record is dropped.
        input_.skipRestOfRecord();
        inColumn_ = 0;
        inMaxColumn_ = 0;
        inRecordEnded_ = false;
        inMovePending_ = false;
        blockStartColumn_ = 0;
        refillsAtStart_ = unit_->refills;
        return;
    }
    endOutputRecord(false);
}

void RecordIoEngine::tabTo(std::int32_t column) {
    if (reading_) {
        // Columns count from 1 and positions from 0: column 5 becomes 4, and zero or a negative
        // column becomes 0.
        std::int64_t target = column > 0 ? column - 1 : 0;
        // On input a tab is only noted, not carried out. Later tabs therefore start from the
        // pending target if there is one, so that successive moves add up: from 10, 3 left and 5
        // right give 12.
        std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
        if (target < from) positionedMode_ = true;
        inTarget_ = target;
        inMovePending_ = true;
        return;
    }
    recordNext_ = column > 0 ? column - 1 : 0;
}

void RecordIoEngine::tabLeft(std::int32_t count) {
    if (reading_) {
        std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
        inTarget_ = std::max<std::int64_t>(0, from - count);
        inMovePending_ = true;
        positionedMode_ = true;
        return;
    }
    // Stops at the start of the record: 10 to the left from position 4 gives 0. Characters already
    // placed stay until something overwrites them.
    recordNext_ = std::max<std::int64_t>(0, recordNext_ - count);
}

void RecordIoEngine::tabRight(std::int32_t count) {
    if (reading_) {
        std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
        inTarget_ = std::max<std::int64_t>(0, from + count);
        inMovePending_ = true;
        return;
    }
    placeBlanks(count);
}

std::int64_t RecordIoEngine::tabPosition() {
    // While a move is pending, its target counts as the position, although inColumn_ has not
    // changed yet.
    if (reading_) return inMovePending_ ? inTarget_ : inColumn_;
    return recordNext_;
}

void RecordIoEngine::tabAdvance(std::int64_t count) {
    if (count <= 0) return;
    // Far beyond the end of any record; kept well inside 64 bits.
    constexpr std::int64_t LIMIT = INT64_MAX / 4;
    // With both terms capped at a quarter of the 64-bit range, the sum cannot overflow.
    std::int64_t target = std::min(tabPosition(), LIMIT) + std::min(count, LIMIT);
    if (reading_) {
        inTarget_ = target;
        inMovePending_ = true;
        return;
    }
    recordNext_ = target;
}

void RecordIoEngine::editIntegerValue(std::int32_t value, const void* bytes, std::int32_t size) {
    const DataDescriptor* d = interpreter_.next(*this);
    // A missing descriptor becomes code 0, so it can be tested along with the others without
    // touching a null pointer.
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_I) {
        placeField(editInteger(value, d->w, d->d, interpreter_.plusSigns(), scratch_), d->w);
    } else if (code == EDIT_Z) {
        // Z takes the stored bytes, not the widened value, so a 2-byte integer is edited from its
        // own 2 bytes.
        placeField(editHex(bytes, static_cast<std::size_t>(size), d->w, scratch_), d->w);
    } else {
        runTimeError(ERR_EXPECTED_I);
    }
}

void RecordIoEngine::editRealValue(double value, const void* bytes, std::int32_t size) {
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    // Sign and scale settings are read after next(), so that they are the ones in force at this
    // descriptor.
    const bool plus = interpreter_.plusSigns();
    const std::int32_t scale = interpreter_.scaleFactor();
    if (code == EDIT_F) [[likely]] {
        placeField(editFixed(value, d->w, d->d, scale, plus, scratch_), d->w);
        return;
    }
    EditedField f;
    switch (code) {
    case EDIT_E: f = editExponent(value, d->w, d->d, d->e, scale, plus, 'E', scratch_); break;
    case EDIT_D: f = editExponent(value, d->w, d->d, d->e, scale, plus, 'D', scratch_); break;
    case EDIT_G: f = editGeneral(value, d->w, d->d, d->e, scale, plus, scratch_); break;
    case EDIT_Z: f = editHex(bytes, static_cast<std::size_t>(size), d->w, scratch_); break;
    // The line after the switch uses both f and d->w, and d may be null here, so this relies on
    // runTimeError() not returning.
    default: runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
    }
    placeField(f, d->w);
}

void RecordIoEngine::editTextValue(const char* text, std::int32_t length) {
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_A) {
        const std::int64_t n = length;
        // Without a positive width the text's own length is used. For "abc", a width of 8 gives 5
        // blanks and then the text, while a width of 2 keeps the leftmost characters, "ab".
        const std::int64_t w = d->w > 0 ? d->w : n;
        if (w > n) placeBlanks(w - n);
        placeChars(text, std::min(w, n));
    } else if (code == EDIT_Z) {
        placeField(editHex(text, static_cast<std::size_t>(length), d->w, scratch_), d->w);
    } else {
        runTimeError(ERR_EXPECTED_A);
    }
}

void RecordIoEngine::editItemElement(const ItemDescriptor& item, const char* element) {
    const std::int32_t size = item.elementSize;
    switch (item.type) {
    case ElementType::integer: {
        std::int32_t v = 0;
        if (size == 4) {
            // Copying with memcpy() avoids any demand on the alignment of the element's address.
            std::memcpy(&v, element, 4);
        } else if (size == 2) {
            std::int16_t s;
            std::memcpy(&s, element, 2);
            // Widening keeps the sign: a stored -1 is still -1 as a 32-bit value.
            v = s;
        } else {
            std::int8_t s;
            std::memcpy(&s, element, 1);
            v = s;
        }
        editIntegerValue(v, element, size);
        return;
    }
    case ElementType::real: {
        double v = 0;
        if (size == 8) {
            std::memcpy(&v, element, 8);
        } else {
            float s;
            std::memcpy(&s, element, 4);
            v = s;
        }
        editRealValue(v, element, size);
        return;
    }
    case ElementType::character: editTextValue(element, size); return;
    case ElementType::logical: {
        const DataDescriptor* d = interpreter_.next(*this);
        const std::uint8_t code = d ? d->code : 0;
        if (code == EDIT_L) {
            bool v = false;
            // A single nonzero byte anywhere in the element makes it true, whatever the element's
            // size or byte order.
            for (std::int32_t i = 0; i < size; ++i) v = v || element[i] != 0;
            placeField(editLogical(v, d->w, scratch_), d->w);
        } else if (code == EDIT_Z) {
            placeField(editHex(element, static_cast<std::size_t>(size), d->w, scratch_), d->w);
        } else {
            runTimeError(ERR_EXPECTED_L);
        }
        return;
    }
    case ElementType::complex: {
        // No descriptor takes a complex element but Z.
        const DataDescriptor* d = interpreter_.next(*this);
        if (!d || d->code != EDIT_Z) runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
        placeField(editHex(element, static_cast<std::size_t>(size), d->w, scratch_), d->w);
        return;
    }
    }
}

void RecordIoEngine::putItem(const ItemDescriptor& item) {
    const char* p = static_cast<const char*>(item.address);
    // Elements lie one after another, elementSize bytes apart, and each takes a descriptor of its
    // own. A count of 0 consumes none.
    for (std::int32_t i = 0; i < item.count; ++i) {
        editItemElement(item, p);
        p += item.elementSize;
    }
}

void RecordIoEngine::endWrite() {
    // The final scan must come before the record is sent, since it gets the engine and can still
    // act on the record; its result decides whether the record is left open.
    bool leftOpen = interpreter_.finalScan(*this);
    endOutputRecord(leftOpen);
    statement_ = StatementKind::none;
}

void RecordIoEngine::writeListDirected(int unit, std::span<const std::int32_t> ints,
                                       std::span<const double> doubles) {
    UnitEntry& entry = lookup(unit, false);
    beginStatement(StatementKind::write, entry);
    markLiterals_ = false;
    constexpr std::int64_t RECORD_LIMIT = 79;
    clearRecord();
    char field[32];
    auto put = [&](int width) {
        // The 1 is the separating blank: at length 70 a value of width 8 just fits (79), while one
        // of width 9 starts a new record. The length test keeps an empty record from being written
        // before the first value.
        if (recordLength_ > 0 && recordLength_ + 1 + width > RECORD_LIMIT) endOutputRecord(false);
        placeChars(" ", 1);
        placeChars(field, width);
    };
    for (std::int32_t v : ints) put(formatListInteger(v, field));
    for (double v : doubles) put(formatListDouble(v, field));
    // Sends the last, partly filled record. With no values at all, this writes one empty record.
    endOutputRecord(false);
    statement_ = StatementKind::none;
}

}  // namespace peltovar
