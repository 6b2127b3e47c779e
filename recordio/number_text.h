// Conversion of integer and real text read from input (free format and formatted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace peltovar {

// Result of a conversion: the value and 0, or the run-time error number
// (6100, 6101, 6302, 6303 for integers; 6102, 6103, 6104 for reals).
struct IntegerConversion {
    std::int32_t value = 0;
    int error = 0;
};
struct RealConversion {
    double value = 0.0;
    int error = 0;
};

// The numeric text a field keeps: blanks by the blank mode (as zeros except
// directly after a kept D or E), the first "0" dropped.
struct FieldText {
    static constexpr int SIZE = 260;
    char text[SIZE];
    std::int64_t length = 0;
    // More characters came than the area holds.
    bool tooLong = false;
    bool blankZero = false;
    // A text longer than the area keeps its rightmost characters (Z).
    bool keepLast = false;
    bool lastKeptExponent = false;

    void keep(int c) {
        if (c == ' ' || c == '\t') {
            if (!blankZero || lastKeptExponent) return;
            c = '0';
        }
        if (c == '0' && length == 0) return;
        if (length < SIZE) {
            text[length++] = static_cast<char>(c);
        } else if (keepLast) {
            std::memmove(text, text + 1, SIZE - 1);
            text[SIZE - 1] = static_cast<char>(c);
        } else {
            tooLong = true;
        }
        lastKeptExponent = c == 'D' || c == 'd' || c == 'E' || c == 'e';
    }
    void keepAll(const char* chars, std::int64_t count) {
        for (std::int64_t k = 0; k < count; ++k) keep(static_cast<unsigned char>(chars[k]));
    }
};

// Integer texts up to this length are converted as they are looked through:
// eighteen digits fit 64 bits.
inline constexpr std::size_t PLAIN_INTEGER_LIMIT = 18;

// convertInteger from the text the characters keep, for a text that is not
// blanks, a sign and digits giving a 32-bit value.
IntegerConversion convertKeptInteger(const char* chars, std::size_t count, bool blankZero);

// The integer of `count` characters, by the text they keep (blanks passed
// over, or zeros with `blankZero`): an optional sign, decimal digits, or the
// radix form r#digits.
// Subtle: inlined into the readers, so that a common value costs no call.
[[gnu::always_inline]] inline IntegerConversion convertInteger(const char* chars, std::size_t count,
                                                               bool blankZero) {
    if (count <= PLAIN_INTEGER_LIMIT) {
        // Most texts are blanks and digits, with a sign before the first
        // digit: they give the value their kept characters would give
        // (leading zeros, and blanks before anything was kept, carry nothing
        // either way), converted as they are looked through. A value too
        // large, and any other text, is left to the conversion of the kept text.
        std::uint64_t magnitude = 0;
        bool sign = false;
        bool negative = false;
        // The blanks before a field's first digit or sign carry nothing in either blank mode.
        std::size_t k = 0;
        while (k < count && chars[k] == ' ') ++k;
        for (; k < count; ++k) {
            const auto c = static_cast<unsigned char>(chars[k]);
            const std::uint64_t digit = c - std::uint64_t{'0'};
            if (digit <= 9U) {
                magnitude = magnitude * 10U + digit;
            } else if (c == ' ' || c == '\t') {
                if (blankZero) magnitude *= 10U;
            } else if ((c == '+' || c == '-') && !sign && magnitude == 0) {
                sign = true;
                negative = c == '-';
            } else {
                break;
            }
        }
        if (k == count && magnitude <= 2147483647U) {
            const auto v = static_cast<std::int32_t>(magnitude);
            return {negative ? -v : v, 0};
        }
    }
    return convertKeptInteger(chars, count, blankZero);
}

// Real text: optional sign, mantissa with at most one point, optional exponent
// (E or D with optional sign, or a sign alone). At most 18 significant digits
// are used; the result is the double nearest to the digits kept. A scale factor
// lowers the exponent only when there is no explicit exponent; implied decimals
// lower it whenever the mantissa has no point.
RealConversion parseRealText(const char* text, std::size_t length, int scaleFactor,
                             int impliedDecimals);

}  // namespace peltovar
