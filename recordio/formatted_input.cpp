// Formatted input: a READ statement run by a FormatProgram. Integer fields with
// blank handling, A and Z editing, positioning by T, TL, TR and X, slash,
// reversion and the finish of the statement.
#include <algorithm>
#include <climits>
#include <cstring>

#include "recordio/engine.h"
#include "recordio/error_catalogue.h"
#include "recordio/number_text.h"

namespace peltovar {

namespace {
// This bounds the characters kept for conversion, not the field's width: blanks that are passed
// over and leading zeros take no room in it.
constexpr int FIELD_TEXT_SIZE = 260;
}

// Columns below inMaxColumn_ have been fetched and are served again from the copy in inRecord_; at
// inMaxColumn_ the next one comes from input_. That is why a move to the left works even after the
// record's end was met: the copy is tried before inRecordEnded_.
int RecordIoEngine::readRecordChar() {
    if (inColumn_ < inMaxColumn_) return static_cast<unsigned char>(inRecord_[static_cast<std::size_t>(inColumn_++)]);
    if (inRecordEnded_) return -1;
    int c = input_.nextInputChar();
    if (c == '\r' || c == '\n') {
        // The line end goes back to the source, so that skipRestOfRecord still finds it when the
        // statement ends.
        input_.ungetInputChar();
        inRecordEnded_ = true;
        return -1;
    }
    // A changed refill count means that this fetch brought in a new block, so this character's
    // column is the first one in it. This has to be noted before inMaxColumn_ moves on.
    if (unit_->refills != refillsAtStart_) {
        blockStartColumn_ = inMaxColumn_;
        refillsAtStart_ = unit_->refills;
    }
    if (static_cast<std::int64_t>(inRecord_.size()) <= inMaxColumn_)
        inRecord_.resize(std::max<std::size_t>(inRecord_.size() * 2, 1024));
    inRecord_[static_cast<std::size_t>(inMaxColumn_++)] = static_cast<char>(c);
    ++inColumn_;
    return c;
}

// Moves are only noted when asked for and carried out here, just before an element is read.
void RecordIoEngine::carryOutMove() {
    if (!inMovePending_) return;
    inMovePending_ = false;
    std::int64_t target = inTarget_;
    if (target <= inMaxColumn_) {
        // The characters still come from inRecord_; the flag only matters to numericField, which
        // then refuses a comma in positioned mode.
        if (target < blockStartColumn_) rereadFromFile_ = true;
        inColumn_ = target;
        return;
    }
    // Columns not fetched yet must be read one by one, so that the copy has no gaps. A record that
    // is too short stops the move early: with 10 columns fetched, target 15 and a 12-character
    // record, inColumn_ ends at 12 and the next field finds nothing.
    inColumn_ = inMaxColumn_;
    while (inColumn_ < target && readRecordChar() >= 0) {
    }
}

void RecordIoEngine::beginFormattedRead(int unit, FormatProgram program,
                                        std::span<const ItemDescriptor> items) {
    UnitEntry& entry = lookup(unit, true);
    beginStatement(StatementKind::read, entry);
    if (entry.atEnd) runTimeError(ERR_BEYOND_END_OF_FILE);
    startConsoleRead(entry);
    input_.bind(&entry);
    reading_ = true;
    interpreter_.begin(program);
    inColumn_ = 0;
    inMaxColumn_ = 0;
    inRecordEnded_ = false;
    inMovePending_ = false;
    positionedMode_ = false;
    rereadFromFile_ = false;
    blockStartColumn_ = 0;
    refillsAtStart_ = entry.refills;
    // Elements are read at once, so the unit must be bound, the program begun and the column state
    // reset before this.
    continueFormattedRead(items);
}

// The place in the format and in the record is kept in members, so a statement's items may arrive
// over several calls.
void RecordIoEngine::continueFormattedRead(std::span<const ItemDescriptor> items) {
    for (const ItemDescriptor& item : items) {
        char* p = static_cast<char*>(item.address);
        for (std::int32_t i = 0; i < item.count; ++i) {
            readElement(item, p);
            p += item.elementSize;
        }
    }
}

void RecordIoEngine::endFormattedRead() {
    bool leftOpen = interpreter_.finalScan(*this);
    // Only a file unit whose format left the record open keeps its place within the record;
    // otherwise the next statement starts on a new one.
    if (!(leftOpen && unit_->kind == UnitKind::file)) input_.skipRestOfRecord();
    reading_ = false;
    statement_ = StatementKind::none;
}

void RecordIoEngine::readElement(const ItemDescriptor& item, char* element) {
    DataDescriptor d;
    bool have = interpreter_.nextDescriptor(*this, d);
    // Code 0 matches no descriptor, so without one each item type raises its own error below.
    std::uint8_t code = have ? d.code : 0;
    // This follows nextDescriptor, so that a move met on the way to the descriptor applies to this
    // field.
    carryOutMove();
    std::int32_t size = item.elementSize;

    // The characters of a field: up to `width` of them, stopping at the end of
    // the record. In positioned mode all of them are taken first.
    auto takeRaw = [&](std::int64_t width, char* out, std::int64_t limit) -> std::int64_t {
        std::int64_t n = 0;
        for (std::int64_t k = 0; k < width; ++k) {
            int c = readRecordChar();
            if (c < 0) break;
            // Characters beyond the limit are still consumed and counted; a limit of 0 just skips
            // them.
            if (n < limit) out[n] = static_cast<char>(c);
            ++n;
        }
        return n;
    };

    // Numeric text of a field: blanks by the blank mode, the first "0" dropped,
    // a comma ending the field.
    char text[FIELD_TEXT_SIZE];
    std::int64_t textLength = 0;
    bool tooLong = false;
    // keepLast: a text longer than the area keeps its rightmost characters (Z).
    auto numericField = [&](std::int64_t width, bool blankZero, bool keepLast = false) {
        bool lastKeptExponent = false;
        auto keep = [&](int c) {
            if (c == ' ' || c == '\t') {
                // Blanks after an exponent letter are dropped even when blanks count as zeros;
                // otherwise "1E +5" would become "1E0+5".
                if (!blankZero || lastKeptExponent) return;
                c = '0';
            }
            // Leading blanks turned into zeros vanish here too: with blanks as zeros, "  5 " gives
            // "50", and a field of zeros gives an empty text. After a sign zeros are kept, as in
            // "-05".
            if (c == '0' && textLength == 0) return;
            if (textLength < FIELD_TEXT_SIZE) {
                text[textLength++] = static_cast<char>(c);
            } else if (keepLast) {
                std::memmove(text, text + 1, FIELD_TEXT_SIZE - 1);
                text[FIELD_TEXT_SIZE - 1] = static_cast<char>(c);
            } else {
                tooLong = true;
            }
            lastKeptExponent = c == 'D' || c == 'd' || c == 'E' || c == 'e';
        };
        // Outside positioned mode a comma ends the field itself: I5 on "12,345" gives 12, and the
        // next field starts at the 3.
        if (!positionedMode_) {
            for (std::int64_t k = 0; k < width; ++k) {
                int c = readRecordChar();
                if (c < 0 || c == ',') break;
                keep(c);
            }
            return;
        }
        // In positioned mode the field keeps its full width: I5 on "12,345" gives 12 as well, but
        // the next field starts at the 5.
        for (std::int64_t k = 0; k < width; ++k) {
            int c = readRecordChar();
            if (c < 0) break;
            if (c == ',') {
                if (rereadFromFile_) runTimeError(ERR_COMMA_AFTER_LEFT_MOVE);
                // The comma ends the text; the field's other characters are consumed.
                for (++k; k < width && readRecordChar() >= 0; ++k) {
                }
                break;
            }
            keep(c);
        }
    };

    // Narrow elements are range checked: 40000 raises an error for 2 bytes, 200 for 1 byte.
    auto storeInteger = [&](std::int64_t value) {
        if (size == 4) {
            std::int32_t v = static_cast<std::int32_t>(value);
            std::memcpy(element, &v, 4);
        } else if (size == 2) {
            if (value < INT16_MIN || value > INT16_MAX) runTimeError(ERR_INTEGER_OVERFLOW);
            std::int16_t v = static_cast<std::int16_t>(value);
            std::memcpy(element, &v, 2);
        } else {
            if (value < INT8_MIN || value > INT8_MAX) runTimeError(ERR_INTEGER_OVERFLOW);
            element[0] = static_cast<char>(value);
        }
    };

    // Z is handled before the item's type is looked at, so it fits any type; blanks count as zeros
    // whatever the blank mode.
    if (code == EDIT_Z) {
        numericField(d.w, true, true);
        std::int64_t digits = 2 * static_cast<std::int64_t>(size);
        // Surplus digits on the left are dropped: "12345" for a 2-byte element leaves "2345".
        std::int64_t from = std::max<std::int64_t>(0, textLength - digits);
        // Most significant half-byte first into a little-endian element.
        std::memset(element, 0, static_cast<std::size_t>(size));
        // A short text is aligned to the right: "ABC" for 2 bytes starts at position 1, giving the
        // bytes BC 0A. The element was cleared first because the half-bytes are combined by OR.
        std::int64_t position = digits - (textLength - from);
        for (std::int64_t i = from; i < textLength; ++i, ++position) {
            char c = text[i];
            int v = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
            if (v < 0) runTimeError(ERR_ILLEGAL_HEX);
            std::int64_t byteIndex = size - 1 - position / 2;
            unsigned char& b = reinterpret_cast<unsigned char&>(element[byteIndex]);
            b = static_cast<unsigned char>(b | (position % 2 == 0 ? v << 4 : v));
        }
        return;
    }

    // A editing: the width is w or the element's length; a wider field skips
    // its first characters; the element is blank-filled.
    auto textField = [&]() {
        std::int64_t length = size;
        std::int64_t width = d.w > 0 ? d.w : length;
        char skip[1];
        // A10 on "ABCDEFGHIJ" with a 4-byte element skips 6 characters and stores "GHIJ".
        if (width > length) takeRaw(width - length, skip, 0);
        std::int64_t n = takeRaw(std::min(width, length), element, length);
        std::memset(element + n, ' ', static_cast<std::size_t>(length - n));
    };

    // A puts the raw characters into an element of another type without conversion, so it must
    // come before the type checks below.
    if (code == EDIT_A && item.type != ElementType::character) {
        textField();
        return;
    }

    switch (item.type) {
    case ElementType::integer: {
        if (code != EDIT_I) runTimeError(ERR_EXPECTED_I);
        numericField(d.w, interpreter_.blankZero());
        // The kept part decides the error: digits with an optional sign are a number too large,
        // anything else is no integer.
        if (tooLong) {
            bool digits = true;
            for (std::int64_t i = 0; i < textLength; ++i)
                if (!(text[i] >= '0' && text[i] <= '9') && !(i == 0 && (text[i] == '+' || text[i] == '-')))
                    digits = false;
            runTimeError(digits ? ERR_INTEGER_OVERFLOW : ERR_INVALID_INTEGER);
        }
        IntegerConversion r = parseIntegerText(text, static_cast<std::size_t>(textLength));
        if (r.error) runTimeError(r.error);
        storeInteger(r.value);
        return;
    }
    case ElementType::character: {
        if (code != EDIT_A) runTimeError(ERR_EXPECTED_A);
        textField();
        return;
    }
    case ElementType::real: {
        if (code != EDIT_D && code != EDIT_E && code != EDIT_F && code != EDIT_G)
            runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
        numericField(d.w, interpreter_.blankZero());
        if (tooLong) runTimeError(ERR_INVALID_REAL);
        RealConversion r = parseRealText(text, static_cast<std::size_t>(textLength),
                                         interpreter_.scaleFactor(), d.d);
        if (r.error) runTimeError(r.error);
        if (size == 8) std::memcpy(element, &r.value, 8);
        else {
            float f = static_cast<float>(r.value);
            std::memcpy(element, &f, 4);
        }
        return;
    }
    case ElementType::logical: {
        if (code != EDIT_L) runTimeError(ERR_EXPECTED_L);
        // Blanks are dropped whatever the blank mode. A text that is too long does no harm, as at
        // most its first two kept characters are looked at.
        numericField(d.w, false);
        std::int64_t i = 0;
        if (i < textLength && text[i] == '.') ++i;
        // Whatever is not T or t here, an empty field included, reads as false without an error.
        bool value = i < textLength && (text[i] == 'T' || text[i] == 't');
        std::memset(element, 0, static_cast<std::size_t>(size));
        element[0] = value ? 1 : 0;
        return;
    }
    // A and Z have been dealt with above, so a complex item with any other descriptor ends in this
    // error.
    case ElementType::complex: runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
    }
}

// ---- Free-format reads ----

void RecordIoEngine::beginFreeRead(int unit, std::span<const ItemDescriptor> items) {
    UnitEntry& entry = lookup(unit, true);
    beginStatement(StatementKind::read, entry);
    if (entry.atEnd) runTimeError(ERR_BEYOND_END_OF_FILE);
    startConsoleRead(entry);
    input_.bind(&entry);
    // The reader takes its characters straight from input_, which must be bound first; the column
    // state of formatted reads plays no part.
    freeReader_.begin(input_);
    freeReader_.transfer(items);
}

// The last separator and a pending repeat stay in freeReader_: the rest of a "3*7" serves the
// items of this call, and after a slash they keep their values.
void RecordIoEngine::continueFreeRead(std::span<const ItemDescriptor> items) {
    freeReader_.transfer(items);
}

void RecordIoEngine::endFreeRead() {
    freeReader_.end();
    statement_ = StatementKind::none;
}

}  // namespace peltovar
