// Output editing: one layout per descriptor family (F; E, D, G; I; A; L; Z) of generated digits.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "recordio/decimal_digits.h"

namespace peltovar {

// An edited numeric field has at most this many characters (a field that
// would need more, say F300.280 or I300.300, is asterisks however wide it is).
//
// The numeric editors below (I, F, E, D, G, Z and the list-directed ones)
// write the field's characters so that they end at `end`, and nothing else:
// at most min(w, FIELD_SCRATCH_SIZE) bytes before `end` are touched, and none
// when the field is asterisks. A caller may pass the place in a record where
// the field ends, and the characters are then where they belong; or the end
// of a scratch area of FIELD_SCRATCH_SIZE bytes. (A Zw field with w = 0 is
// twice its item's byte count wide.)
inline constexpr int FIELD_SCRATCH_SIZE = 260;

// List-directed output: an integer takes 11 characters (as I11), a double 24.
inline constexpr int LIST_INTEGER_WIDTH = 11;
inline constexpr int LIST_DOUBLE_WIDTH = 24;

// The result of editing one item into a field of width w: `leadingBlanks`
// blanks, then `length` characters at `text` (which ends at the `end` passed
// in, or is a static string, or for A editing the item's own characters).
// When the value does not fit, asterisks() is true (length is -1,
// leadingBlanks 0) and the field is w asterisks. leadingBlanks + length == w
// for I, F, E, D, G, L and Z fields that fit. Small enough to be returned in
// registers.
struct EditedField {
    const char* text = nullptr;
    std::int32_t leadingBlanks = 0;
    std::int32_t length = 0;

    bool asterisks() const { return length < 0; }
};

// Iw.m (m = 1 when not given; Iw.0 prints 0 as an all-blank field).
[[gnu::always_inline]] inline EditedField editInteger(std::int32_t value, std::int32_t w,
                                                     std::int32_t m, bool plusSigns, char* end);
// Fw.d with scale factor p. The 16 digits are rounded once more, to the digits
// the field shows, by the first digit dropped; a value that prints as zero has
// no minus sign (under plus signs it has "+"); no zero stands before the point
// except in a field with no digit at all ("0." for F3.0 of 0.3). Not-finite
// values: "NaN", "Infinity"/"Inf" (with a sign "-" or, under plus signs, "+"),
// right-justified; asterisks when even the short form does not fit.
[[gnu::always_inline]] inline EditedField editFixed(double value, std::int32_t w, std::int32_t d,
                                                   std::int32_t scale, bool plusSigns, char* end,
                                                   DigitRoute route = DigitRoute::fast);
// Ew.dEe and Dw.d (letter 'E' or 'D'; e = 2 when not given), with scale factor p.
// With -d < p <= 0: the point, -p zeros and d + p digits; with 0 < p < d + 2:
// p digits, the point and d - p + 1 digits; any other p gives asterisks. The
// exponent is the letter, its sign and e digits; with e = 2 an exponent of
// three digits is written as its sign and the digits without the letter.
EditedField editExponent(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                         std::int32_t scale, bool plusSigns, char letter, char* end,
                         DigitRoute route = DigitRoute::fast);
// Gw.dEe. When the 16-digit value lies in [0.1, 10^d): F editing without the
// scale factor, d - (digits before the point) decimals, in w - (e + 2) columns
// followed by e + 2 blanks; otherwise (zero included) Ew.dEe.
EditedField editGeneral(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                        std::int32_t scale, bool plusSigns, char* end,
                        DigitRoute route = DigitRoute::fast);
// A and Aw of `length` characters: with w (w > 0) the leftmost min(w, length)
// of them after max(0, w - length) blanks; without w all of them.
inline EditedField editText(const char* text, std::int32_t length, std::int32_t w) {
    const std::int32_t width = w > 0 ? w : length;
    EditedField field;
    field.text = text;
    field.leadingBlanks = width > length ? width - length : 0;
    field.length = width < length ? width : length;
    return field;
}
// Lw: T or F right-justified.
EditedField editLogical(bool value, std::int32_t w);
// Zw of the item's bytes (little-endian in memory, most significant first in
// the field); w = 0 means twice the byte count. All twice-the-byte-count digits
// are shown, leading zeros included, after w minus that many blanks; a
// narrower field shows the rightmost w digits when the digits left out are
// zeros, else asterisks.
EditedField editHex(const void* bytes, std::size_t size, std::int32_t w, char* end);

// List-directed fields. An integer as I11: right-justified, a minus sign when
// negative, no plus, no leading zeros. A double in 24 columns: as F24.15 when
// the 16-digit value lies in [1, 10^7), else as 1PE24.15E3
// (d.dddddddddddddddE+ddd).
EditedField editListInteger(std::int32_t value, char* end);
EditedField editListDouble(double value, char* end, DigitRoute route = DigitRoute::fast);

// ---------------------------------------------------------------------------
// The usual I and F fields, edited where they are called (once per field of
// every record); any other field is one call out of line.

namespace editing {

// The digit pairs "00" to "99".
constexpr std::array<char, 200> makeDigitPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
inline constexpr std::array<char, 200> DIGIT_PAIRS = makeDigitPairs();

inline constexpr std::array<std::uint32_t, 10> POWERS_OF_TEN_32 = powersOf<std::uint32_t, 10>(10);

// The number of decimal digits of v, none for 0: from its bit length, the
// one count of digits of every layout.
[[gnu::always_inline]] inline int digitCount(std::uint64_t v) {
    const auto guess = static_cast<int>((std::bit_width(v) * 1233) >> 12);  // floor(log10(2^bits))
    return guess + (v >= POWERS_OF_TEN[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Writes the decimal digits of v (at least one: "0" for 0) so that they end
// at `end`, by pairs from the right, and returns where they start.
template <typename Unsigned>
[[gnu::always_inline]] inline char* writeDigitsBefore(char* end, Unsigned v) {
    while (v >= 100) {
        const Unsigned rest = v / 100;
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[std::size_t{v - rest * 100} * 2], 2);
        v = rest;
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[std::size_t{v} * 2], 2);
        return end;
    }
    *--end = static_cast<char>('0' + v);
    return end;
}

inline EditedField asteriskField() {
    EditedField field;
    field.length = -1;
    return field;
}

// The F layout's first branch, the usual field: m * 10^-d for d from 0 to 4
// and m below 2^32 (digits rounded at the field's last place). Whether it
// fits first, then the decimals, the point, the digits before it and the
// sign, right to left, each within the text.
[[gnu::always_inline]] inline EditedField layoutFixedShort(std::uint32_t m, std::uint32_t d,
                                                          bool negative, bool plusSigns,
                                                          std::int64_t w, char* end) {
    const std::uint32_t unit = POWERS_OF_TEN_32[d];
    const std::uint32_t whole = m / unit;
    const std::uint32_t decimals = m - whole * unit;
    const bool minus = negative && m != 0;
    const int signLength = static_cast<int>(minus) | static_cast<int>(plusSigns);
    // The digits before the point, a single "0" only in a field with no digit
    // at all, must fit in the columns the sign, the point and the decimals
    // leave. (Setting the lowest bit of `whole` changes no digit count.)
    const std::uint32_t shown = whole | static_cast<std::uint32_t>(d == 0);
    const std::int64_t room = w - 1 - d - signLength;
    if (room < 10 && (room < 0 || shown >= POWERS_OF_TEN_32[static_cast<std::size_t>(room)]))
        [[unlikely]] return asteriskField();
    switch (d) {
    case 4: {
        const std::uint32_t high = decimals / 100;
        std::memcpy(end - 4, &DIGIT_PAIRS[std::size_t{high} * 2], 2);
        std::memcpy(end - 2, &DIGIT_PAIRS[std::size_t{decimals - high * 100} * 2], 2);
        break;
    }
    case 3: {
        const std::uint32_t high = decimals / 100;
        end[-3] = static_cast<char>('0' + high);
        std::memcpy(end - 2, &DIGIT_PAIRS[std::size_t{decimals - high * 100} * 2], 2);
        break;
    }
    case 2: std::memcpy(end - 2, &DIGIT_PAIRS[std::size_t{decimals} * 2], 2); break;
    case 1: end[-1] = static_cast<char>('0' + decimals); break;
    default: break;
    }
    char* start = end - 1 - d;
    *start = '.';
    if (shown != 0) start = writeDigitsBefore(start, whole);
    if (signLength != 0) *--start = minus ? '-' : '+';
    const std::int64_t length = end - start;
    EditedField field;
    field.leadingBlanks = static_cast<std::int32_t>(w - length);
    field.text = start;
    field.length = static_cast<std::int32_t>(length);
    return field;
}

}  // namespace editing

// Any I field and any F field, out of line.
EditedField editIntegerOfAny(std::int32_t value, std::int32_t w, std::int32_t m, bool plusSigns,
                             char* end);
EditedField editFixedOfAny(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                           bool plusSigns, char* end, DigitRoute route);

[[gnu::always_inline]] inline EditedField editInteger(std::int32_t value, std::int32_t w,
                                                     std::int32_t m, bool plusSigns, char* end) {
    if (static_cast<std::uint32_t>(value) < 10000 && m == 1) [[likely]] {
        // Iw of 0 to 9999, with a sign only under plus signs.
        const auto v = static_cast<std::uint32_t>(value);
        // Its digits counted by comparisons, fewer steps than the count of
        // any value takes.
        const int length =
            1 + (v >= 10 ? 1 : 0) + (v >= 100 ? 1 : 0) + (v >= 1000 ? 1 : 0) + (plusSigns ? 1 : 0);
        if (length > w) [[unlikely]]
            return editing::asteriskField();
        char* start = editing::writeDigitsBefore(end, v);
        if (plusSigns) [[unlikely]]
            *--start = '+';
        EditedField field;
        field.leadingBlanks = w - length;
        field.text = start;
        field.length = length;
        return field;
    }
    return editIntegerOfAny(value, w, m, plusSigns, end);
}

[[gnu::always_inline]] inline EditedField editFixed(double value, std::int32_t w, std::int32_t d,
                                                   std::int32_t scale, bool plusSigns, char* end,
                                                   DigitRoute route) {
    // The generator's first branch (its fast case) gives digits at the
    // field's last place, below 2^28, which the F layout's first branch takes
    // when there are at most 4 decimals.
    RoundedDigits digits;
    const DigitRequest request{true, std::int64_t{d} + scale};
    const bool shortField = static_cast<std::uint32_t>(d) < 5;
    if (shortField && fieldFastCase(value, request, route, digits)) [[likely]] {
        return editing::layoutFixedShort(static_cast<std::uint32_t>(digits.n),
                                         static_cast<std::uint32_t>(d), digits.negative,
                                         plusSigns, w, end);
    }
    return editFixedOfAny(value, w, d, scale, plusSigns, end, route);
}

}  // namespace peltovar
