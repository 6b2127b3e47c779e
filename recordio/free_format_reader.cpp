// The free-format (list-directed) READ statement: separators, repeats, nulls, slash.
#include "recordio/free_format_reader.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "recordio/error_catalogue.h"
#include "recordio/number_text.h"

namespace peltovar {

namespace {

constexpr int CR = 13;
constexpr int LF = 10;
constexpr int TAB = 9;

bool isRecordEnd(int c) { return c == CR || c == LF; }

// What a character that ends a plain value makes the separator: a blank for
// blank and TAB, the comma or slash itself, LF for a line end (CR or LF);
// 0 for a character that does not end such a value.
constexpr auto PLAIN_VALUE_END = [] {
    std::array<char, 256> ends{};
    ends[' '] = ' ';
    ends[TAB] = ' ';
    ends[','] = ',';
    ends['/'] = '/';
    ends[CR] = '\n';
    ends[LF] = '\n';
    return ends;
}();

template <typename T>
void storeBytes(char* element, T value) {
    std::memcpy(element, &value, sizeof value);
}

}  // namespace

std::int32_t FreeFormatReader::scanValues(const ItemDescriptor& item, char* element,
                                          std::ptrdiff_t stride, std::int32_t count) {
    if (repeatLeft_ > 0) {
        // The value of a pending repeat is stored again; a null one stores nothing.
        --repeatLeft_;
        if (valueLength_ > 0) storeValue(item, element);
        return 1;
    }
    std::string_view bytes = ahead_.empty() ? source_->bufferedBytesOfShortRecords() : ahead_;
    ahead_ = {};
    recordDone_ = false;
    scanState_ = ScanState::plain;
    commaAt_ = -1;
    valueLength_ = 0;
    // A "*" has been met for this value: the blanks after it end the value
    // (all its repeats are null) instead of being passed over.
    bool repeatSeen = false;
    // The byte of a source without a buffer, taken with nextInputChar.
    char own = 0;
    // Up to nine digits give a 4-byte integer its value as they are looked through.
    const bool wordIntegers = item.type == ElementType::integer && item.elementSize == 4;

    // The value is scanned block by block: the source's buffered bytes, in
    // place, or the next byte of a source without a buffer.
    for (bool first = true;; first = false) {
        if (!first) bytes = source_->bufferedBytes();
        const bool inPlace = !bytes.empty();
        if (!inPlace) {
            own = static_cast<char>(source_->nextInputChar());
            bytes = std::string_view(&own, 1);
        }
        const char* begin = bytes.data();
        const char* const end = begin + bytes.size();
        const char* p = begin;
        if (inPlace && scanState_ == ScanState::plain && valueLength_ == 0 && !repeatSeen) {
            // Most values are an optional sign and digits, ended by a blank,
            // TAB, comma, slash or line end within the bytes: these are taken
            // at once, and, while they are integers of an item of 4-byte
            // integers, the elements after this one that begin with one.
            // Elements of the item still to be reached, and the next of them.
            std::int32_t left = count;
            char* target = element;
            // Digits that give a 4-byte integer its value as they are looked
            // through: up to nine (none for an element of another kind).
            const std::size_t wordDigits = wordIntegers ? 9 : 0;
            // The next value begins here, after the separator of the one before.
            const char* next = p;
            for (;;) {
                const char* q = next;
                while (q < end && PLAIN_VALUE_END[static_cast<unsigned char>(*q)] == ' ') ++q;
                const char* const start = q;
                bool negative = false;
                if (q < end && (*q == '+' || *q == '-')) {
                    negative = *q == '-';
                    ++q;
                }
                const char* const digits = q;
                // Up to nine digits are converted as they are looked through;
                // the magnitude of a longer run is not used.
                std::uint32_t magnitude = 0;
                for (; q < end; ++q) {
                    const auto digit =
                        static_cast<std::uint32_t>(static_cast<unsigned char>(*q) - '0');
                    if (digit > 9U) break;
                    magnitude = magnitude * 10U + digit;
                }
                const char ender = q < end ? PLAIN_VALUE_END[static_cast<unsigned char>(*q)] : '\0';
                const bool lineEnd = ender == '\n';
                // A 4-byte integer that fits: nothing is left that could fail.
                const bool stored =
                    ender != '\0' && static_cast<std::size_t>(q - digits) - 1 < wordDigits;
                if (stored) {
                    const auto value = static_cast<std::int32_t>(magnitude);
                    storeBytes(target, negative ? -value : value);
                    target += stride;
                    --left;
                    if (left > 0 && (ender == ' ' || ender == ',')) {
                        next = q + 1;
                        continue;
                    }
                } else {
                    const std::ptrdiff_t length = q - start;
                    if (ender == '\0' || length == 0 || length > VALUE_TEXT_SIZE) {
                        if (left == count) {
                            // Scanned character by character, after the blanks before it.
                            p = start;
                            break;
                        }
                        // Left for the next element, from the separator before it.
                        separator_ = PLAIN_VALUE_END[static_cast<unsigned char>(next[-1])];
                        source_->takeBuffered(static_cast<std::size_t>(next - begin));
                        ahead_ = std::string_view(next, static_cast<std::size_t>(end - next));
                        return count - left;
                    }
                    // Subtle: the text is kept before the rest of the record is
                    // skipped, which may refill the buffer it lies in.
                    source_->markField(start);
                    std::memcpy(valueText_, start, static_cast<std::size_t>(length));
                    valueLength_ = static_cast<std::int16_t>(length);
                }
                // The pass ends with this value. A line end counts as a blank
                // and finishes its record, so that the statement's end does
                // not skip it again.
                separator_ = lineEnd ? ' ' : ender;
                recordDone_ = lineEnd;
                if (lineEnd) {
                    const auto before = static_cast<std::size_t>(q - begin);
                    if (!source_->takeRecordEnd(before)) {
                        source_->takeBuffered(before);
                        source_->skipRestOfRecord();
                    }
                } else {
                    source_->takeBuffered(static_cast<std::size_t>(q + 1 - begin));
                    ahead_ = std::string_view(q + 1, static_cast<std::size_t>(end - q - 1));
                }
                if (stored) return count - left;
                storeValue(item, target);
                return count - left + 1;
            }
        }

        // The character scan's helpers are inlined where they are used: called,
        // they would keep the scan's place in memory rather than in registers.
        // Takes the bytes before p (a source without a buffer has taken them).
        auto take = [&]() __attribute__((always_inline)) {
            if (inPlace) source_->takeBuffered(static_cast<std::size_t>(p - begin));
            begin = p;
        };
        // The value ends after the bytes before p.
        auto finish = [&]() __attribute__((always_inline)) {
            take();
            if (inPlace) ahead_ = std::string_view(p, static_cast<std::size_t>(end - p));
            if (valueLength_ > 0) storeValue(item, element);
        };
        // Appends to the value, its characters taken first when it is too long.
        auto append = [&](char ch) __attribute__((always_inline)) {
            // A plain value's place is that of its first character.
            if (valueLength_ == 0 && scanState_ == ScanState::plain && inPlace) source_->markField(p - 1);
            if (valueLength_ >= VALUE_TEXT_SIZE) take();
            appendToValue(item.type, ch);
        };
        // The block has been given up before its end: the record was left, or
        // the byte after a closing apostrophe came from beyond it.
        bool blockLeft = false;
        while (p < end) {
            const int c = static_cast<unsigned char>(*p++);

            if (isRecordEnd(c)) {
                // The line end is left in place and the record finished from
                // there, so that what lies between a CR and its LF is passed
                // over too.
                --p;
                if (inPlace) {
                    take();
                } else {
                    source_->ungetInputChar();
                }
                leaveRecord();
                // The line end counts as a blank: it ends a value that has begun,
                // and the null value after "r*", and is passed over before a value.
                if (scanState_ == ScanState::plain && (valueLength_ > 0 || repeatSeen)) {
                    separator_ = ' ';
                    // Subtle: also for a null value (the r* of "1*" at the end of a
                    // line): the record has been left already, and skipping once
                    // more at the end of the statement would lose a line.
                    recordDone_ = true;
                    if (valueLength_ > 0) storeValue(item, element);
                    return 1;
                }
                blockLeft = true;
                break;
            }

            if (scanState_ == ScanState::quoted) {
                if (c != '\'') {
                    append(static_cast<char>(c));
                    continue;
                }
                // The character after the closing apostrophe is the separator; a
                // line end is left in place for the next value or the statement's end.
                int next = 0;
                if (p < end) {
                    next = static_cast<unsigned char>(*p);
                    if (!isRecordEnd(next)) ++p;
                } else {
                    // It lies beyond the block.
                    take();
                    next = source_->nextInputChar();
                    if (isRecordEnd(next)) source_->ungetInputChar();
                    blockLeft = true;
                }
                if (next == '\'') {
                    append('\'');
                    if (blockLeft) break;
                    continue;
                }
                if (isRecordEnd(next)) {
                    separator_ = ' ';
                } else if (next == ',' || next == '/') {
                    separator_ = static_cast<char>(next);
                } else {
                    separator_ = ' ';
                }
                if (!blockLeft) {
                    finish();
                } else if (valueLength_ > 0) {
                    storeValue(item, element);
                }
                return 1;
            }

            const bool parenthesised = scanState_ == ScanState::parenthesised;
            const bool valueStarted = valueLength_ > 0;

            if (c == ' ' || c == TAB) {
                if (parenthesised || (!valueStarted && !repeatSeen)) continue;
                separator_ = ' ';
                finish();
                return 1;
            }
            if (c == '(' && !valueStarted && !parenthesised) {
                if (inPlace) source_->markField(p - 1);
                scanState_ = ScanState::parenthesised;
                continue;
            }
            if (c == ')' && parenthesised) {
                separator_ = ' ';
                finish();
                return 1;
            }
            if (c == '\'' && !valueStarted && !parenthesised) {
                if (inPlace) source_->markField(p - 1);
                scanState_ = ScanState::quoted;
                separator_ = '\'';
                continue;
            }
            if (c == '*' && !parenthesised) {
                take();
                if (repeatSeen) source_->raise(ERR_MULTIPLE_REPEAT);
                const IntegerConversion repeat =
                    convertInteger(valueText_, static_cast<std::size_t>(valueLength_), false);
                if (repeat.error != 0) source_->raise(repeat.error);
                if (repeat.value < 1 || repeat.value > MAX_REPEAT) source_->raise(ERR_REPEAT_NOT_POSITIVE);
                repeatLeft_ = static_cast<std::uint16_t>(repeat.value - 1);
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
                    append(',');
                    continue;
                }
                separator_ = ',';
                finish();
                return 1;
            }
            if (c == '/') {
                separator_ = '/';
                finish();
                return 1;
            }
            append(static_cast<char>(c));
        }
        // The value goes on in the next block.
        if (!blockLeft) take();
    }
}

// Compiled on its own rather than into the engine's entry that calls it, so
// that the entry's handler of run-time errors leaves its scan as it is.
[[gnu::noinline]] void FreeFormatReader::transfer(std::span<const ItemDescriptor> items) {
    for (const ItemDescriptor& item : items) {
        if (item.count <= 0) continue;
        // From one element to the next (a complex element is two components).
        const std::ptrdiff_t stride = item.step();
        char* const first = static_cast<char*>(item.address);
        for (std::int32_t k = 0; k < item.count;) {
            // After a slash, once its repeat is used up, every element left in
            // the statement keeps its value.
            if (separator_ == '/' && repeatLeft_ == 0) return;
            k += scanValues(item, first + k * stride, stride, item.count - k);
        }
    }
}

void FreeFormatReader::leaveRecord() {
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
        convertInteger(valueText_, static_cast<std::size_t>(valueLength_), false);
    if (conversion.error != 0) source_->raise(conversion.error);
    storeIntegerValue(item, element, conversion.value);
}

void FreeFormatReader::storeIntegerValue(const ItemDescriptor& item, char* element,
                                         std::int32_t value) {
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
