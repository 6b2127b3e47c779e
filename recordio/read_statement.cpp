// The formatted READ statement: fields taken column by column and converted, T/TL/TR/X moves, its finish.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "recordio/read_statement.h"

#include "recordio/error_catalogue.h"
#include "recordio/number_text.h"

namespace peltovar {

namespace {

// What a byte ends, looked up once per column: bit 1 a record (CR, LF), bit 2 a numeric field (a comma).
constexpr auto FIELD_END = [] {
    std::array<std::uint8_t, 256> ends{};
    ends['\r'] = 1;
    ends['\n'] = 1;
    ends[','] = 2;
    return ends;
}();

// The bits of FIELD_END that end a field: the record's end, and with `commaEnds` a comma.
std::uint8_t fieldEnds(bool commaEnds) { return commaEnds ? 3 : 1; }

bool endsField(char c, std::uint8_t ends) { return (FIELD_END[static_cast<unsigned char>(c)] & ends) != 0; }

}  // namespace

// Subtle: inlined into readColumns, so that a field costs one frame.
[[gnu::always_inline]] inline void FormattedRead::appendColumns(std::int64_t from, const char* chars,
                                                                std::size_t count, std::size_t available) {
    const auto column = static_cast<std::size_t>(from);
    if (count <= 8 && available >= 8 && inRecord_.size() >= column + 8) {
        // A short field is copied as one word: what lands beyond the
        // record's last column is never read.
        std::memcpy(inRecord_.data() + column, chars, 8);
        return;
    }
    const auto end = column + count;
    while (inRecord_.size() < end) inRecord_.resize(std::max<std::size_t>(inRecord_.size() * 2, 1024));
    std::memcpy(inRecord_.data() + column, chars, count);
}

// Subtle: inlined into readColumns.
[[gnu::always_inline]] inline std::int64_t FormattedRead::readBufferedColumns(std::int64_t width,
                                                                              bool commaEnds, bool& comma) {
    std::string_view bytes = input_.readyBytes();
    // Only asking for the bytes when none are ready can bring a new block.
    bool newBlock = false;
    if (bytes.empty()) {
        // Asking for the bytes refills the buffer or checks a record's start.
        bytes = input_.bufferedBytes();
        newBlock = unit_->refills != refillsAtStart_;
    }
    const auto limit = std::min<std::size_t>(static_cast<std::size_t>(width), bytes.size());
    const char* const chars = bytes.data();
    const std::uint8_t ends = fieldEnds(commaEnds);
    std::size_t k = 0;
    while (k < limit && !endsField(chars[k], ends)) ++k;
    comma = k < limit && chars[k] == ',';
    // A comma is taken with the field; the CR or LF that ends the record is left in place.
    const std::size_t count = comma ? k + 1 : k;
    if (k < limit && !comma) inRecordEnded_ = true;
    if (newBlock) {
        // The record's columns from here on are in the new block, also when
        // its first byte is the record's line end.
        blockStartColumn_ = inMaxColumn_;
        refillsAtStart_ = unit_->refills;
    }
    if (count == 0) return 0;
    // The columns are copied last: a copy may alias any state, which would then be read again.
    const std::int64_t column = inMaxColumn_;
    inMaxColumn_ = column + static_cast<std::int64_t>(count);
    inColumn_ = inMaxColumn_;
    input_.takeBuffered(count);
    appendColumns(column, chars, count, bytes.size());
    return static_cast<std::int64_t>(k);
}

// Subtle: inlined, so that a table's cell costs one frame.
[[gnu::always_inline]] inline std::int64_t FormattedRead::readColumns(std::int64_t width, bool commaEnds,
                                                                      bool& comma) {
    comma = false;
    std::int64_t n = 0;
    if (inColumn_ < inMaxColumn_ && width > 0) {
        // The columns read already, as a move left has left them; no CR or LF is among them.
        const auto limit = static_cast<std::size_t>(std::min(width, inMaxColumn_ - inColumn_));
        const char* const chars = inRecord_.data() + inColumn_;
        const std::uint8_t ends = fieldEnds(commaEnds);
        std::size_t k = 0;
        while (k < limit && !endsField(chars[k], ends)) ++k;
        comma = k < limit;
        inColumn_ += static_cast<std::int64_t>(comma ? k + 1 : k);
        n = static_cast<std::int64_t>(k);
        if (comma) return n;
    }
    // Then block by block from the unit's buffer.
    while (n < width && !inRecordEnded_) {
        n += readBufferedColumns(width - n, commaEnds, comma);
        if (comma) break;
    }
    return n;
}

[[gnu::always_inline]] inline std::int64_t FormattedRead::readNumericField(std::int64_t width) {
    bool comma = false;
    const std::int64_t n = readColumns(width, true, comma);
    if (comma && positionedMode_) {
        if (rereadFromFile_) runTimeError(ERR_COMMA_AFTER_LEFT_MOVE);
        // The comma ends the text; the field's other characters are consumed.
        readColumns(width - n - 1, false, comma);
    }
    return n;
}

[[gnu::always_inline]] inline void FormattedRead::readIntegerField(std::int32_t width, std::int32_t size,
                                                                   char* element) {
    const std::int64_t from = inColumn_;
    const std::int64_t n = readNumericField(width);
    const IntegerConversion r = convertInteger(inRecord_.data() + from, static_cast<std::size_t>(n),
                                               interpreter_.blankZero());
    if (r.error) runTimeError(r.error);
    storeIntegerElement(r.value, size, element);
}

void FormattedRead::newRecord() {
    input_.skipRestOfRecord();
    inColumn_ = 0;
    inMaxColumn_ = 0;
    inRecordEnded_ = false;
    inMovePending_ = false;
    blockStartColumn_ = 0;
    refillsAtStart_ = unit_->refills;
}

void FormattedRead::tabTo(std::int32_t column) {
    std::int64_t target = column > 0 ? column - 1 : 0;
    std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
    if (target < from) positionedMode_ = true;
    inTarget_ = target;
    inMovePending_ = true;
}

void FormattedRead::tabLeft(std::int32_t count) {
    std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
    inTarget_ = std::max<std::int64_t>(0, from - count);
    inMovePending_ = true;
    positionedMode_ = true;
}

void FormattedRead::tabRight(std::int32_t count) {
    std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
    inTarget_ = std::max<std::int64_t>(0, from + count);
    inMovePending_ = true;
}

std::int64_t FormattedRead::tabPosition() { return inMovePending_ ? inTarget_ : inColumn_; }

void FormattedRead::tabPlace(std::int64_t position) {
    inTarget_ = position;
    inMovePending_ = true;
}

// Subtle: kept out of line, so that readRunBy stays small.
[[gnu::noinline]] void FormattedRead::carryOutMove() {
    inMovePending_ = false;
    std::int64_t target = inTarget_;
    if (target <= inMaxColumn_) {
        if (target < blockStartColumn_) rereadFromFile_ = true;
        inColumn_ = target;
        return;
    }
    inColumn_ = inMaxColumn_;
    bool comma = false;
    readColumns(target - inColumn_, false, comma);
}

void FormattedRead::begin(FormatProgram program, std::span<const ItemDescriptor> items) {
    beginReading();
    firstLine_ = input_.here().line;
    interpreter_.begin(program);
    refillsAtStart_ = unit_->refills;
    transfer(items);
}

void FormattedRead::transfer(std::span<const ItemDescriptor> items) {
    for (const ItemDescriptor& item : items) {
        char* const first = static_cast<char*>(item.address);
        const std::int64_t step = item.step();
        for (std::int64_t i = 0; i < item.count;) {
            fieldFrom_ = -1;
            // The descriptor, and the further passes it makes with no control
            // instruction between them, for the elements that follow.
            std::int64_t run = 1;
            const DataDescriptor* const d = interpreter_.next(*this, item.count - i, run);
            readRunBy(item, first + i * step, run, d);
            i += run;
        }
    }
}

ReadEnd FormattedRead::end() {
    bool leftOpen = interpreter_.finalScan(*this);
    input_.forgetSkippedData();
    if (!(leftOpen && unit_->kind == UnitKind::file)) {
        input_.skipRestOfRecord();
    } else if (inColumn_ < inMaxColumn_) {
        // The next READ goes on from the current column: after a move to the
        // left, the characters from there to the rightmost one read are met again.
        const auto back = static_cast<std::size_t>(inMaxColumn_ - inColumn_);
        if (unit_->refills == refillsAtStart_ && inColumn_ >= blockStartColumn_) {
            // They are still in the buffer, just before its position.
            unit_->position -= static_cast<int>(back);
        } else {
            const auto column = static_cast<std::size_t>(inColumn_);
            input_.giveBack({inRecord_.data(), column}, {inRecord_.data() + column, back});
        }
    }
    return {firstLine_, input_.skippedDataLine()};
}

inline void FormattedRead::storeIntegerElement(std::int32_t value, std::int32_t size, char* element) {
    if (size == 4) {
        std::memcpy(element, &value, 4);
    } else if (size == 2) {
        if (value < INT16_MIN || value > INT16_MAX) runTimeError(ERR_INTEGER_OVERFLOW);
        const auto v = static_cast<std::int16_t>(value);
        std::memcpy(element, &v, 2);
    } else {
        if (value < INT8_MIN || value > INT8_MAX) runTimeError(ERR_INTEGER_OVERFLOW);
        element[0] = static_cast<char>(value);
    }
}

[[gnu::always_inline]] inline void FormattedRead::readRunBy(const ItemDescriptor& item, char* element,
                                                             std::int64_t run, const DataDescriptor* offered) {
    // Without a descriptor the item fails its type check.
    static constexpr DataDescriptor NONE{};
    const DataDescriptor& d = offered != nullptr ? *offered : NONE;
    const std::int64_t step = item.step();
    if (d.code == EDIT_I && item.type == ElementType::integer) {
        // The descriptor and the element type are looked at once for the run.
        const std::int32_t width = d.w;
        const std::int32_t size = item.elementSize;
        for (std::int64_t k = 0; k < run; ++k, element += step) {
            if (inMovePending_) carryOutMove();
            fieldFrom_ = inColumn_;
            readIntegerField(width, size, element);
        }
        return;
    }
    for (std::int64_t k = 0; k < run; ++k, element += step) {
        if (inMovePending_) carryOutMove();
        fieldFrom_ = inColumn_;
        editElement(item, element, d, d.code);
    }
}

void FormattedRead::editElement(const ItemDescriptor& item, char* element, const DataDescriptor& d,
                                 std::uint8_t code) {
    const std::int32_t size = item.elementSize;

    // The characters of a field: up to `width` of them, stopping at the end of
    // the record. In positioned mode all of them are taken first.
    auto takeRaw = [&](std::int64_t width, char* out, std::int64_t limit) -> std::int64_t {
        const std::int64_t from = inColumn_;
        bool comma = false;
        const std::int64_t n = readColumns(width, false, comma);
        const std::int64_t kept = std::min(n, limit);
        if (kept > 0) std::memcpy(out, inRecord_.data() + from, static_cast<std::size_t>(kept));
        return n;
    };

    // Numeric text of a field, a comma ending the field.
    FieldText field;
    auto numericField = [&](std::int64_t width, bool blankZero, bool keepLast = false) {
        field.blankZero = blankZero;
        field.keepLast = keepLast;
        const std::int64_t from = inColumn_;
        const std::int64_t n = readNumericField(width);
        field.keepAll(inRecord_.data() + from, n);
    };
    const char* const text = field.text;
    const std::int64_t& textLength = field.length;

    if (code == EDIT_Z) {
        numericField(d.w, true, true);
        std::int64_t digits = 2 * static_cast<std::int64_t>(size);
        std::int64_t from = std::max<std::int64_t>(0, textLength - digits);
        // Most significant half-byte first into a little-endian element.
        std::memset(element, 0, static_cast<std::size_t>(size));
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
        if (width > length) takeRaw(width - length, skip, 0);
        std::int64_t n = takeRaw(std::min(width, length), element, length);
        std::memset(element + n, ' ', static_cast<std::size_t>(length - n));
    };

    if (code == EDIT_A && item.type != ElementType::character) {
        textField();
        return;
    }

    switch (item.type) {
    case ElementType::integer: {
        // I fields were read above.
        runTimeError(ERR_EXPECTED_I);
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
        if (field.tooLong) runTimeError(ERR_INVALID_REAL);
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
        numericField(d.w, false);
        std::int64_t i = 0;
        if (i < textLength && text[i] == '.') ++i;
        bool value = i < textLength && (text[i] == 'T' || text[i] == 't');
        std::memset(element, 0, static_cast<std::size_t>(size));
        element[0] = value ? 1 : 0;
        return;
    }
    case ElementType::complex: runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
    }
}

std::string quotedFieldText(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (const char ch : text.substr(0, FIELD_SHOWN_LIMIT)) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': shown += "\\t"; break;
        case '\r': shown += "\\r"; break;
        case '\n': shown += "\\n"; break;
        case '"': shown += "\\\""; break;
        case '\\': shown += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                shown += "\\x";
                shown += HEX[c >> 4];
                shown += HEX[c & 15];
            } else {
                shown += ch;
            }
        }
    }
    shown += '"';
    if (text.size() > FIELD_SHOWN_LIMIT) shown += "...";
    return shown;
}

std::string ReadStatement::whereLine(int number, InputPlace field, std::string_view text) const {
    auto placeText = [&](InputPlace place) {
        return "line " + std::to_string(place.line) +
               (unit_->kind == UnitKind::console ? " of standard input" : "") + ", column " +
               std::to_string(place.column);
    };
    switch (number) {
    case ERR_END_OF_FILE:
    case ERR_BEYOND_END_OF_FILE: return "the input ended at " + placeText(input_.endOfData());
    case ERR_NOT_TEXT:
    case ERR_READ_REFUSED:
    case ERR_TERMINAL_OVERFLOW: return placeText(input_.here());
    default: break;
    }
    std::string line = placeText(field);
    if (!text.empty()) line += ": " + quotedFieldText(text);
    return line;
}

std::string FormattedRead::where(int number) const {
    // The next byte of the unit stands at the record's column inMaxColumn_.
    const InputPlace next = input_.here();
    const std::int64_t column = fieldFrom_ >= 0 ? fieldFrom_ : inColumn_;
    const InputPlace field{next.line, next.column - static_cast<std::uint64_t>(inMaxColumn_ - column)};
    std::string_view text;
    if (fieldFrom_ >= 0 && fieldFrom_ < inMaxColumn_) {
        const std::int64_t end = std::min(std::max(inColumn_, fieldFrom_), inMaxColumn_);
        text = std::string_view(inRecord_.data() + fieldFrom_, static_cast<std::size_t>(end - fieldFrom_));
        // A comma ends a numeric field's text.
        text = text.substr(0, text.find(','));
    }
    return whereLine(number, field, text);
}

}  // namespace peltovar
