// Output editing: one layout per descriptor family (F; E, D, G; I; A; L; Z) of generated digits.
#pragma once

#include <cstddef>
#include <cstdint>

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
EditedField editInteger(std::int32_t value, std::int32_t w, std::int32_t m, bool plusSigns,
                        char* end);
// Fw.d with scale factor p. The 16 digits are rounded once more, to the digits
// the field shows, by the first digit dropped; a value that prints as zero has
// no minus sign (under plus signs it has "+"); no zero stands before the point
// except in a field with no digit at all ("0." for F3.0 of 0.3). Not-finite
// values: "NaN", "Infinity"/"Inf" (with a sign "-" or, under plus signs, "+"),
// right-justified; asterisks when even the short form does not fit.
EditedField editFixed(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                      bool plusSigns, char* end, DigitRoute route = DigitRoute::fast);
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

}  // namespace peltovar
