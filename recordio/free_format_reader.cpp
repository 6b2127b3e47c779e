// The free-format (list-directed) READ statement: separators, repeats, nulls, slash.
#include "recordio/free_format_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "recordio/error_catalogue.h"
#include "recordio/number_text.h"

namespace peltovar {

namespace {

constexpr int CR = 13;
constexpr int LF = 10;
constexpr int TAB = 9;

bool isRecordEnd(int c) { return c == CR || c == LF; }

template <typename T>
void storeBytes(char* element, T value) {
    std::memcpy(element, &value, sizeof value);
}

}  // namespace

void FreeFormatReader::begin(InputSource& source) {
    source_ = &source;
    separator_ = ',';
    repeatLeft_ = 0;
    valueLength_ = 0;
    scanState_ = ScanState::plain;
    commaAt_ = -1;
    recordDone_ = false;
}

void FreeFormatReader::transfer(std::span<const ItemDescriptor> items) {
    for (const ItemDescriptor& item : items) {
        if (item.count <= 0) continue;
        // A complex element is two components of elementSize bytes each.
        const std::ptrdiff_t stride =
            item.type == ElementType::complex ? 2 * std::ptrdiff_t{item.elementSize}
                                              : std::ptrdiff_t{item.elementSize};
        char* element = static_cast<char*>(item.address);
        for (std::int32_t k = 0; k < item.count; ++k) {
            // After a slash, once its repeat is used up, every element left in
            // the statement keeps its value.
            if (separator_ == '/' && repeatLeft_ == 0) return;
            scanValue(item, element);
            element += stride;
        }
    }
}

void FreeFormatReader::end() {
    if (!recordDone_) source_->skipRestOfRecord();
    source_ = nullptr;
}

void FreeFormatReader::scanValue(const ItemDescriptor& item, char* element) {
    if (repeatLeft_ > 0) {
        // The value of a pending repeat is stored again; a null one stores nothing.
        --repeatLeft_;
        if (valueLength_ > 0) storeValue(item, element);
        return;
    }

    recordDone_ = false;
    scanState_ = ScanState::plain;
    commaAt_ = -1;
    valueLength_ = 0;
    // A "*" has been met for this value: the blanks after it end the value
    // (all its repeats are null) instead of being passed over.
    bool repeatSeen = false;

    for (;;) {
        const int c = source_->nextInputChar();

        if (isRecordEnd(c)) {
            leaveRecord();
            // The line end counts as a blank: it ends a value that has begun,
            // and the null value after "r*", and is passed over before a value.
            if (scanState_ == ScanState::plain && (valueLength_ > 0 || repeatSeen)) {
                separator_ = ' ';
                // Subtle: also for a null value (the r* of "1*" at the end of a
                // line): the record has been left already, and skipping once
                // more at the end of the statement would lose a line.
                recordDone_ = true;
                break;
            }
            continue;
        }

        if (scanState_ == ScanState::quoted) {
            if (c != '\'') {
                appendToValue(item.type, static_cast<char>(c));
                continue;
            }
            const int next = source_->nextInputChar();
            if (next == '\'') {
                appendToValue(item.type, '\'');
                continue;
            }
            // The character after the closing apostrophe is the separator; a
            // line end is left in place for the next value or the statement's end.
            if (isRecordEnd(next)) {
                source_->ungetInputChar();
                separator_ = ' ';
            } else if (next == ',' || next == '/') {
                separator_ = static_cast<char>(next);
            } else {
                separator_ = ' ';
            }
            break;
        }

        const bool parenthesised = scanState_ == ScanState::parenthesised;
        const bool valueStarted = valueLength_ > 0;

        if (c == ' ' || c == TAB) {
            if (parenthesised || (!valueStarted && !repeatSeen)) continue;
            separator_ = ' ';
            break;
        }
        if (c == '(' && !valueStarted && !parenthesised) {
            scanState_ = ScanState::parenthesised;
            continue;
        }
        if (c == ')' && parenthesised) {
            separator_ = ' ';
            break;
        }
        if (c == '\'' && !valueStarted && !parenthesised) {
            scanState_ = ScanState::quoted;
            separator_ = '\'';
            continue;
        }
        if (c == '*' && !parenthesised) {
            if (repeatSeen) source_->raise(ERR_MULTIPLE_REPEAT);
            const IntegerConversion count =
                parseIntegerText(valueText_, static_cast<std::size_t>(valueLength_));
            if (count.error != 0) source_->raise(count.error);
            if (count.value < 1 || count.value > MAX_REPEAT) source_->raise(ERR_REPEAT_NOT_POSITIVE);
            repeatLeft_ = static_cast<std::uint16_t>(count.value - 1);
            repeatSeen = true;
            valueLength_ = 0;
            continue;
        }
        if (c == ',') {
            if (!parenthesised && !valueStarted && !repeatSeen && separator_ == ' ') {
                // The comma belongs to the blank that ended the previous value.
                separator_ = ',';
                continue;
            }
            if (parenthesised) {
                if (commaAt_ < 0) commaAt_ = valueLength_;
                appendToValue(item.type, ',');
                continue;
            }
            separator_ = ',';
            break;
        }
        if (c == '/') {
            separator_ = '/';
            break;
        }
        appendToValue(item.type, static_cast<char>(c));
    }

    // A value without characters is null: the element keeps its value.
    if (valueLength_ > 0) storeValue(item, element);
}

void FreeFormatReader::leaveRecord() {
    // The line end is left in place and the record finished from there, so
    // that what lies between a CR and its LF is passed over too.
    source_->ungetInputChar();
    source_->skipRestOfRecord();
    if (scanState_ == ScanState::quoted) {
        // A character constant goes on in the next record after its first
        // character; an empty next record is left for the scan to meet.
        if (isRecordEnd(source_->nextInputChar())) source_->ungetInputChar();
    }
}

void FreeFormatReader::appendToValue(ElementType type, char c) {
    if (valueLength_ < VALUE_TEXT_SIZE) {
        valueText_[valueLength_] = c;
        ++valueLength_;
        return;
    }
    // Text and logical values need only their first characters: the rest is dropped.
    if (type == ElementType::character || type == ElementType::logical) return;
    source_->raise(tooLongError(type));
}

int FreeFormatReader::tooLongError(ElementType type) const {
    const bool plain = scanState_ == ScanState::plain;
    switch (type) {
    case ElementType::integer: return plain ? ERR_INVALID_INTEGER : ERR_INVALID_NUMBER;
    case ElementType::real: return plain ? ERR_INVALID_REAL : ERR_INVALID_NUMBER;
    default:
        return scanState_ == ScanState::parenthesised ? ERR_INVALID_REAL : ERR_INVALID_NUMBER;
    }
}

void FreeFormatReader::storeValue(const ItemDescriptor& item, char* element) {
    switch (item.type) {
    case ElementType::integer: storeInteger(item, element); break;
    case ElementType::real: storeReal(item, element); break;
    case ElementType::character: storeCharacter(item, element); break;
    case ElementType::logical: storeLogical(item, element); break;
    case ElementType::complex: storeComplex(item, element); break;
    }
}

void FreeFormatReader::storeInteger(const ItemDescriptor& item, char* element) {
    if (scanState_ != ScanState::plain) source_->raise(ERR_INVALID_NUMBER);
    const IntegerConversion conversion =
        parseIntegerText(valueText_, static_cast<std::size_t>(valueLength_));
    if (conversion.error != 0) source_->raise(conversion.error);
    const std::int32_t value = conversion.value;
    switch (item.elementSize) {
    case 1:
        if (value < INT8_MIN || value > INT8_MAX) source_->raise(ERR_INTEGER_OVERFLOW);
        storeBytes(element, static_cast<std::int8_t>(value));
        break;
    case 2:
        if (value < INT16_MIN || value > INT16_MAX) source_->raise(ERR_INTEGER_OVERFLOW);
        storeBytes(element, static_cast<std::int16_t>(value));
        break;
    case 4: storeBytes(element, value); break;
    default: break;  // no integer of this system has another size
    }
}

void FreeFormatReader::storeRealComponent(std::int32_t size, char* component, const char* text,
                                          std::size_t length) {
    const RealConversion conversion = parseRealText(text, length, 0, 0);
    if (conversion.error != 0) source_->raise(conversion.error);
    if (size == 4) {
        if (std::fabs(conversion.value) > FLT_MAX) source_->raise(ERR_REAL_OVERFLOW);
        storeBytes(component, static_cast<float>(conversion.value));
    } else if (size == 8) {
        storeBytes(component, conversion.value);
    }
}

void FreeFormatReader::storeReal(const ItemDescriptor& item, char* element) {
    if (scanState_ != ScanState::plain) source_->raise(ERR_INVALID_NUMBER);
    storeRealComponent(item.elementSize, element, valueText_,
                       static_cast<std::size_t>(valueLength_));
}

void FreeFormatReader::storeCharacter(const ItemDescriptor& item, char* element) {
    // The constant's characters, cut to the element's length or blank-filled.
    if (item.elementSize <= 0) return;
    const auto size = static_cast<std::size_t>(item.elementSize);
    const auto length = static_cast<std::size_t>(valueLength_);
    const std::size_t taken = length < size ? length : size;
    std::memcpy(element, valueText_, taken);
    std::memset(element + taken, ' ', size - taken);
}

void FreeFormatReader::storeLogical(const ItemDescriptor& item, char* element) {
    // T or F, in either case and with an optional leading point (.TRUE., t).
    if (scanState_ != ScanState::plain) source_->raise(ERR_INVALID_NUMBER);
    const int at = valueText_[0] == '.' ? 1 : 0;
    const char c = at < valueLength_ ? valueText_[at] : '\0';
    bool value = false;
    if (c == 'T' || c == 't') {
        value = true;
    } else if (c != 'F' && c != 'f') {
        source_->raise(ERR_INVALID_NUMBER);
    }
    switch (item.elementSize) {
    case 1: storeBytes(element, static_cast<std::int8_t>(value ? 1 : 0)); break;
    case 2: storeBytes(element, static_cast<std::int16_t>(value ? 1 : 0)); break;
    case 4: storeBytes(element, static_cast<std::int32_t>(value ? 1 : 0)); break;
    default: break;
    }
}

void FreeFormatReader::storeComplex(const ItemDescriptor& item, char* element) {
    // A parenthesised pair "(re,im)"; components of elementSize bytes.
    if (scanState_ != ScanState::parenthesised || commaAt_ < 0) source_->raise(ERR_INVALID_NUMBER);
    const auto comma = static_cast<std::size_t>(commaAt_);
    const auto length = static_cast<std::size_t>(valueLength_);
    storeRealComponent(item.elementSize, element, valueText_, comma);
    storeRealComponent(item.elementSize, element + item.elementSize, valueText_ + comma + 1,
                       length - comma - 1);
}

}  // namespace peltovar
