// The output side of the record formatter: write statements, fields edited into records, lists.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "recordio/engine.h"
#include "recordio/error_catalogue.h"

namespace peltovar {

// Carries out formatted and list-directed writes by building one record at a time in a buffer. For
// a formatted write, beginWrite sets the format going, putItem fetches a descriptor for each
// element and edits it into the record, and endWrite runs the rest of the format and sends the
// last record. The format interpreter calls back into literal, newRecord and the tab methods,
// which during a read move the input position instead. recordNext_ is the column written next and
// recordLength_ the end of the furthest character placed, so a move alone never lengthens a
// record.
void RecordIoEngine::beginWrite(int unit, FormatProgram program) {
    UnitEntry& entry = lookup(unit, false);
    beginStatement(StatementKind::write, entry);
    reading_ = false;
    interpreter_.begin(program);
    clearRecord();
    markLiterals_ = units_.translatesLiterals(entry);
}

// Only the position moves: the columns passed over are already blank unless something was placed
// there, and blanks with nothing after them do not count in the record's length.
void RecordIoEngine::placeBlanks(std::int64_t count) {
    if (count > 0) recordNext_ += count;
}

// Doubling keeps the number of reallocations low for long records. New room is filled with blanks
// because moves skip columns without writing them. With 100 characters held and an end of 150, the
// new size is 200 and recordRoom_ is 198.
void RecordIoEngine::growRecord(std::int64_t end) {
    const auto size = static_cast<std::int64_t>(record_.size());
    // Room for the line end a file record gets, too.
    record_.resize(static_cast<std::size_t>(std::max(end + 2, size * 2)), ' ');
    recordRoom_ = static_cast<std::int64_t>(record_.size()) - 2;
}

// Marks run parallel to the record, one per character. Non-literal text writes 0 rather than
// nothing, so a field placed over an earlier literal after a move back takes its mark away.
void RecordIoEngine::markPlaced(std::int64_t at, std::int64_t size, bool fromLiteral) {
    if (recordMarks_.size() < record_.size()) recordMarks_.resize(record_.size(), 0);
    std::memset(recordMarks_.data() + at, fromLiteral ? 1 : 0, static_cast<std::size_t>(size));
}

void RecordIoEngine::placeCharsSlowly(const char* data, std::int64_t size, bool fromLiteral) {
    const std::int64_t end = recordNext_ + size;
    if (end + 2 > static_cast<std::int64_t>(record_.size())) growRecord(end);
    std::memcpy(record_.data() + recordNext_, data, static_cast<std::size_t>(size));
    if (markLiterals_) markPlaced(recordNext_, size, fromLiteral);
    recordNext_ = end;
    // After a move back the end may lie inside the record; the length then stays, and the
    // characters further right are kept.
    if (end > recordLength_) recordLength_ = end;
}

void RecordIoEngine::placeAsterisks(std::int32_t w) {
    static const char stars[] = "********************************";
    // The stars go out in pieces of at most 32, the length of the constant: a width of 70 gives
    // 32, 32 and 6.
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
        // Only the part that was used is blanked, so the cost follows the record's length and not
        // the buffer's size. The two extra characters cover a line end stored after the text.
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
        // Growth always leaves two characters beyond the text, so these stores need no check of
        // their own.
        record_[length] = '\r';
        record_[length + 1] = '\n';
        recordLength_ += 2;
        units_.fileOutput(entry, record_.data(), length + 2);
    } else {
        units_.writeRecordToUnit(entry, record_.data(), static_cast<std::size_t>(recordLength_),
                                 leftOpen, markLiterals_ ? recordMarks_.data() : nullptr);
    }
    clearRecord();
}

void RecordIoEngine::literal(const std::uint8_t* text, std::int32_t length) {
    if (reading_) runTimeError(ERR_LITERAL_ON_INPUT);
    placeChars(reinterpret_cast<const char*>(text), length, true);
}

void RecordIoEngine::newRecord() {
    if (reading_) {
        input_.skipRestOfRecord();
        // The new record starts at column 0 with no move waiting. Its start is tied to the current
        // refill count, because the skip may have refilled the buffer.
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
        std::int64_t target = column > 0 ? column - 1 : 0;
        // A waiting move counts as the position, so several moves in a row are judged by where
        // they lead, not by the column last read. Format columns count from 1: column 5 is target
        // 4.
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
        // Moves add up before any is made: at column 10, 4 left and then 2 right give target 8. A
        // move past the start stops at column 0.
        inTarget_ = std::max<std::int64_t>(0, from - count);
        inMovePending_ = true;
        positionedMode_ = true;
        return;
    }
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
    if (reading_) return inMovePending_ ? inTarget_ : inColumn_;
    return recordNext_;
}

void RecordIoEngine::tabAdvance(std::int64_t count) {
    if (count <= 0) return;
    // Far beyond the end of any record; kept well inside 64 bits.
    constexpr std::int64_t LIMIT = INT64_MAX / 4;
    // Each operand is capped before the addition, so the sum is at most half of INT64_MAX and
    // cannot overflow.
    std::int64_t target = std::min(tabPosition(), LIMIT) + std::min(count, LIMIT);
    if (reading_) {
        inTarget_ = target;
        inMovePending_ = true;
        return;
    }
    recordNext_ = target;
}

void RecordIoEngine::editIntegerValue(std::int32_t value, const void* bytes, std::int32_t size) {
    // A null descriptor becomes code 0, which matches neither branch and so ends in the error.
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_I) {
        placeField(editInteger(value, d->w, d->d, interpreter_.plusSigns(), fieldEnd(d->w)), d->w);
    } else if (code == EDIT_Z) {
        placeHex(bytes, size, d->w);
    } else {
        runTimeError(ERR_EXPECTED_I);
    }
}

void RecordIoEngine::editRealValue(double value, const void* bytes, std::int32_t size) {
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    // The sign mode and scale factor are asked for after next, since advancing through the format
    // may change them.
    const bool plus = interpreter_.plusSigns();
    const std::int32_t scale = interpreter_.scaleFactor();
    if (code == EDIT_F) [[likely]] {
        placeField(editFixed(value, d->w, d->d, scale, plus, fieldEnd(d->w)), d->w);
        return;
    }
    switch (code) {
    case EDIT_E:
    case EDIT_D:
        placeField(editExponent(value, d->w, d->d, d->e, scale, plus, code == EDIT_E ? 'E' : 'D',
                                fieldEnd(d->w)),
                   d->w);
        return;
    case EDIT_G:
        placeField(editGeneral(value, d->w, d->d, d->e, scale, plus, fieldEnd(d->w)), d->w);
        return;
    case EDIT_Z: placeHex(bytes, size, d->w); return;
    default: runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
    }
}

void RecordIoEngine::editTextValue(const char* text, std::int32_t length) {
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_A) {
        // The item's own characters, after their blanks: never asterisks.
        const EditedField field = editText(text, length, d->w);
        recordNext_ += field.leadingBlanks;
        placeChars(field.text, field.length);
    } else if (code == EDIT_Z) {
        placeHex(text, length, d->w);
    } else {
        runTimeError(ERR_EXPECTED_A);
    }
}

// Z editing, whose field may be wider than w (twice the byte count for w =
// 0), is edited apart and copied.
void RecordIoEngine::placeHex(const void* bytes, std::int32_t size, std::int32_t w) {
    char area[FIELD_SCRATCH_SIZE];
    placeField(editHex(bytes, static_cast<std::size_t>(size), w, std::end(area)), w);
}

namespace {

// Copies the bytes out, so the element needs no alignment, and widens with the sign: a single byte
// 0xFF gives -1. A size other than 4 or 2 is read as one byte.
std::int32_t integerElement(const char* element, std::int32_t size) {
    if (size == 4) {
        std::int32_t v;
        std::memcpy(&v, element, 4);
        return v;
    }
    if (size == 2) {
        std::int16_t v;
        std::memcpy(&v, element, 2);
        return v;
    }
    std::int8_t v;
    std::memcpy(&v, element, 1);
    return v;
}

// A size other than 8 is read as a 4-byte float and widened.
double realElement(const char* element, std::int32_t size) {
    if (size == 8) {
        double v;
        std::memcpy(&v, element, 8);
        return v;
    }
    float v;
    std::memcpy(&v, element, 4);
    return v;
}

}  // namespace

void RecordIoEngine::editLogicalValue(const char* element, std::int32_t size) {
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_L) {
        bool v = false;
        // One nonzero byte anywhere makes the element true, so the bytes 0, 0, 1, 0 count as true.
        for (std::int32_t i = 0; i < size; ++i) v = v || element[i] != 0;
        placeField(editLogical(v, d->w), d->w);
    } else if (code == EDIT_Z) {
        placeHex(element, size, d->w);
    } else {
        runTimeError(ERR_EXPECTED_L);
    }
}

void RecordIoEngine::putItem(const ItemDescriptor& item) {
    // The element type is looked at once for the whole item.
    const char* p = static_cast<const char*>(item.address);
    const std::int32_t size = item.elementSize;
    // The product is taken in 64 bits, so a large count cannot overflow. A count of 0 leaves the
    // loops without a pass and uses up no descriptor.
    const char* const end = p + std::int64_t{item.count} * size;
    switch (item.type) {
    case ElementType::integer:
        // The element's address goes along with its value because Z editing shows the stored
        // bytes.
        for (; p < end; p += size) editIntegerValue(integerElement(p, size), p, size);
        return;
    case ElementType::real:
        for (; p < end; p += size) editRealValue(realElement(p, size), p, size);
        return;
    case ElementType::character:
        for (; p < end; p += size) editTextValue(p, size);
        return;
    case ElementType::logical:
        for (; p < end; p += size) editLogicalValue(p, size);
        return;
    case ElementType::complex:
        for (; p < end; p += size) {
            // No descriptor takes a complex element but Z.
            const DataDescriptor* d = interpreter_.next(*this);
            if (!d || d->code != EDIT_Z) runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
            // One descriptor covers both parts, which are shown as a single run of bytes.
            placeHex(p, size, d->w);
        }
        return;
    }
}

void RecordIoEngine::endWrite() {
    // The final scan comes first: it can still place text or end records, and its result decides
    // whether the last record stays open.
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
    // Each value after one blank, in a record of at most 79 characters.
    auto startField = [&](int width) {
        // The blank counts too: at length 70 a width of 8 gives 79 and fits, at length 71 it
        // starts a new record. An empty record is never sent ahead of a wide value.
        if (recordLength_ > 0 && recordLength_ + 1 + width > RECORD_LIMIT) endOutputRecord(false);
        // The blank is placed before the field's end is worked out, since that depends on the
        // current position.
        placeChars(" ", 1);
        return fieldEnd(width);
    };
    for (std::int32_t v : ints) {
        placeField(editListInteger(v, startField(LIST_INTEGER_WIDTH)), LIST_INTEGER_WIDTH);
    }
    for (double v : doubles) {
        placeField(editListDouble(v, startField(LIST_DOUBLE_WIDTH)), LIST_DOUBLE_WIDTH);
    }
    // With no values at all this still writes one empty record.
    endOutputRecord(false);
    statement_ = StatementKind::none;
}

}  // namespace peltovar
