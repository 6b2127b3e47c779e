// Output editing: the characters an item becomes under A, I, F, E, D, G, L and Z
// editing, the 16-significant-digit decimal conversion, and the fields of
// list-directed output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peltovar {

// Characters of one edited numeric field are built in a scratch area of this size.
inline constexpr int FIELD_SCRATCH_SIZE = 260;

// A double rounded to at most 16 significant digits, a tie going up on the
// exact value of the double; trailing zeros dropped. |x| = 0.D1D2... * 10^exponent.
// Zero (and minus zero) gives the digits "0", exponent 0, not negative.
struct DecimalDigits {
    bool negative = false;
    int exponent = 0;
    int count = 0;       // 1 to 16
    char digits[17] = {};  // '0'..'9', count of them (not terminated)
};
// Infinities and NaN have no such form: they give the digits "0" (with the
// sign of an infinity); the editors below deal with them before converting.
DecimalDigits toDecimalDigits(double x);

// The two ways toDecimalDigits works, open to tests that hold one against the
// other. The exact path expands the double's full decimal value (at most 767
// significant digits) and rounds it; it is right for every finite double. The
// fast path uses 128-bit integer arithmetic and covers magnitudes from about
// 1e-17 to 2^64; it returns false, leaving `out` alone, for any other value.
DecimalDigits toDecimalDigitsExact(double x);
bool toDecimalDigitsFast(double x, DecimalDigits& out);

// The result of editing one item into a field of width w: `leadingBlanks`
// blanks, then `length` characters at `text` (which points into the scratch
// area passed in, or at a static string). When the value does not fit,
// `asterisks` is true, `leadingBlanks` and `length` are 0 and the field is w
// asterisks. leadingBlanks + length == w for I, F, E, D, G, L and Z fields
// that fit. Characters beyond the leading blanks never exceed
// FIELD_SCRATCH_SIZE: a field that would need more (say F300.280, or I300.300)
// is asterisks however wide it is.
struct EditedField {
    std::int64_t leadingBlanks = 0;
    const char* text = nullptr;
    int length = 0;
    bool asterisks = false;
};

// Iw.m (m = 1 when not given; Iw.0 prints 0 as an all-blank field).
EditedField editInteger(std::int32_t value, std::int32_t w, std::int32_t m, bool plusSigns,
                        char* scratch);
// Fw.d with scale factor p. The 16 digits are rounded once more, to the digits
// the field shows, by the first digit dropped; a value that prints as zero has
// no minus sign (under plus signs it has "+"); no zero stands before the point
// except in a field with no digit at all ("0." for F3.0 of 0.3). Not-finite
// values: "NaN", "Infinity"/"Inf" (with a sign "-" or, under plus signs, "+"),
// right-justified; asterisks when even the short form does not fit.
EditedField editFixed(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                      bool plusSigns, char* scratch);
// The same F editing by the general layout alone, which every value and
// descriptor may take: the reference that editFixed's short route for the
// common fields is held against in tests.
EditedField editFixedGeneral(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                             bool plusSigns, char* scratch);
// Ew.dEe and Dw.d (letter 'E' or 'D'; e = 2 when not given), with scale factor p.
// With -d < p <= 0: the point, -p zeros and d + p digits; with 0 < p < d + 2:
// p digits, the point and d - p + 1 digits; any other p gives asterisks. The
// exponent is the letter, its sign and e digits; with e = 2 an exponent of
// three digits is written as its sign and the digits without the letter.
EditedField editExponent(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                         std::int32_t scale, bool plusSigns, char letter, char* scratch);
// Gw.dEe. When the 16-digit value lies in [0.1, 10^d): F editing without the
// scale factor, d - (digits before the point) decimals, in w - (e + 2) columns
// followed by e + 2 blanks; otherwise (zero included) Ew.dEe.
EditedField editGeneral(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                        std::int32_t scale, bool plusSigns, char* scratch);
// Lw: T or F right-justified.
EditedField editLogical(bool value, std::int32_t w, char* scratch);
// Zw of the item's bytes (little-endian in memory, most significant first in
// the field); w = 0 means twice the byte count. All twice-the-byte-count digits
// are shown, leading zeros included, after w minus that many blanks; a
// narrower field shows the rightmost w digits when the digits left out are
// zeros, else asterisks.
EditedField editHex(const void* bytes, std::size_t size, std::int32_t w, char* scratch);

// List-directed output fields. An integer takes 11 characters, right-justified
// (minus sign when negative, no plus, no leading zeros). A double takes 24:
// fixed form as F24.15 when the rounded magnitude lies in [1, 10^7), else
// exponent form d.dddddddddddddddE+ddd (as 1PE24.15E3). Both write exactly
// 11 or 24 characters to `out` and return that count.
int formatListInteger(std::int32_t value, char* out);
int formatListDouble(double value, char* out);

}  // namespace peltovar
