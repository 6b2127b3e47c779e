// Output editing: the layouts of F, E/D/G, I, A, L and Z fields over the digit generator's digits.
#include "recordio/edit_output.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "recordio/invariant.h"

namespace peltovar {

using editing::asteriskField;
using editing::digitCount;
using editing::DIGIT_PAIRS;
using editing::layoutFixedShort;
using editing::POWERS_OF_TEN_32;
using editing::writeDigitsBefore;

namespace {

// Writes the lowest `count` decimal digits of v (zeros once v runs out) so
// that they end at `end`.
void writeDigitsEndingAt(char* end, std::uint64_t v, std::int64_t count) {
    while (count >= 2) {
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[2 * (v % 100)], 2);
        v /= 100;
        count -= 2;
    }
    if (count == 1) end[-1] = static_cast<char>('0' + v % 10);
}

// A field of `length` characters at `text`, right-justified in w columns, or
// asterisks when it is longer than w.
EditedField justify(const char* text, std::int64_t length, std::int64_t w) {
    if (length > w) return asteriskField();
    EditedField field;
    field.leadingBlanks = static_cast<std::int32_t>(w - length);
    field.text = text;
    field.length = static_cast<std::int32_t>(length);
    return field;
}

// NaN and the infinities, right-justified; the long form of an infinity when
// the field has room for it.
EditedField editNotFinite(const RoundedDigits& digits, std::int64_t w, bool plusSigns) {
    static constexpr char NAN_TEXT[] = "NaN";
    static constexpr char MINUS_INFINITY[] = "-Infinity";
    static constexpr char PLUS_INFINITY[] = "+Infinity";
    if (digits.kind == DigitKind::nan) return justify(NAN_TEXT, 3, w);
    const char* text = MINUS_INFINITY;
    std::int64_t signLength = 1;
    if (!digits.negative) {
        text = plusSigns ? PLUS_INFINITY : PLUS_INFINITY + 1;
        signLength = plusSigns ? 1 : 0;
    }
    const std::int64_t longLength = signLength + 8;
    return justify(text, w >= longLength ? longLength : signLength + 3, w);
}

// ---------------------------------------------------------------------------
// F layout

// The F layout's second branch, out of line: digits rounded at the field's
// last place that the first leaves (more than 4 decimals, more than 10
// digits before the point, or zeros after the 16 digits): n's digits and then
// z zeros, the last d of them after the point, right to left; `sign` is '-',
// '+' or 0 for none.
[[gnu::noinline]] EditedField layoutFixedLong(std::uint64_t n, std::int64_t z, char sign,
                                              std::int64_t w, std::int64_t d, char* end) {
    PELTOVAR_ASSERT(z >= 0, "F digits are rounded at the field's last place or before it");
    const std::int64_t shown = digitCount(n) + z;
    const std::int64_t integerDigits = std::max<std::int64_t>(shown - d, 0);
    // A single "0" before the point only in a field with no digit at all.
    const std::int64_t integerChars = integerDigits > 0 ? integerDigits : (d == 0 ? 1 : 0);
    const std::int64_t length = (sign != 0 ? 1 : 0) + integerChars + 1 + d;
    if (length > w || length > FIELD_SCRATCH_SIZE) return asteriskField();
    char* out = end;
    const std::int64_t zerosAfterPoint = std::min(z, d);
    out -= zerosAfterPoint;
    std::memset(out, '0', static_cast<std::size_t>(zerosAfterPoint));
    // The rest of the decimals are n's last digits, zeros in front when n has fewer.
    const std::int64_t fromN = d - zerosAfterPoint;
    std::uint64_t whole = n;
    if (fromN > 0) {
        writeDigitsEndingAt(out, n, fromN);
        out -= fromN;
        whole = fromN < 20 ? n / POWERS_OF_TEN[static_cast<std::size_t>(fromN)] : 0;
    }
    *--out = '.';
    const std::int64_t zerosBeforePoint = z - zerosAfterPoint;
    out -= zerosBeforePoint;
    std::memset(out, '0', static_cast<std::size_t>(zerosBeforePoint));
    if (whole != 0 || integerChars == 1) out = writeDigitsBefore(out, whole);
    if (sign != 0) *--out = sign;
    return justify(out, length, w);
}


// The F layout: digits rounded at the field's last place (or before it) in w
// columns with d decimals under scale factor p; the usual field by its first
// branch, any other by its second.
EditedField layoutFixed(const RoundedDigits& digits, std::int64_t w, std::int64_t d, std::int64_t p,
                        bool plusSigns, char* end) {
    if (digits.kind != DigitKind::finite) return editNotFinite(digits, w, plusSigns);
    d = std::max<std::int64_t>(d, 0);
    const std::uint64_t n = digits.n;
    const std::int64_t zeros = n == 0 ? 0 : digits.exponent10 + p + d;
    if (zeros == 0 && d < 5 && n <= 0xFFFFFFFF) {
        return layoutFixedShort(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(d),
                                digits.negative, plusSigns, w, end);
    }
    const bool minus = digits.negative && n != 0;
    return layoutFixedLong(n, zeros, minus ? '-' : (plusSigns ? '+' : 0), w, d, end);
}

// ---------------------------------------------------------------------------
// E, D and G layout

// E or D editing of digits rounded to the field's significant digits: w
// columns, d digits after the point, e exponent digits (2 also stands for an
// absent e), scale factor k.
EditedField layoutExponent(const RoundedDigits& digits, std::int64_t w, std::int64_t d,
                           std::int64_t e, std::int64_t k, bool plusSigns, char letter, char* end) {
    if (digits.kind != DigitKind::finite) return editNotFinite(digits, w, plusSigns);
    d = std::max<std::int64_t>(d, 0);
    if (e < 1) e = 2;
    // The scale factor must leave at least one significant digit.
    if (!((-d < k && k <= 0) || (0 < k && k < d + 2))) return asteriskField();
    const std::int64_t significant = k <= 0 ? d + k : d + 1;
    if (significant >= FIELD_SCRATCH_SIZE || e >= FIELD_SCRATCH_SIZE) return asteriskField();
    std::uint64_t n = digits.n;
    std::int64_t exponent10 = digits.exponent10;
    int count = digitCount(n);
    if (count > significant) {
        n /= 10;  // rounded up through nines: "1" and zeros
        ++exponent10;
        --count;
    }
    const std::int64_t shownExponent = n == 0 ? 0 : count + exponent10 - k;
    const auto magnitude =
        static_cast<std::uint64_t>(shownExponent < 0 ? -shownExponent : shownExponent);
    bool withLetter = true;
    std::int64_t exponentDigits = e;
    if (e < 19 && magnitude >= POWERS_OF_TEN[static_cast<std::size_t>(e)]) {
        if (e != 2 || magnitude > 999) return asteriskField();
        withLetter = false;
        exponentDigits = 3;
    }
    const bool sign = digits.negative || plusSigns;
    const std::int64_t mantissaLength = (sign ? 1 : 0) + (k > 0 ? d + 2 : d + 1);
    const std::int64_t length = mantissaLength + (withLetter ? 1 : 0) + 1 + exponentDigits;
    if (length > w || length > FIELD_SCRATCH_SIZE) return asteriskField();
    // The significant digits: n's, then zeros.
    char digitText[FIELD_SCRATCH_SIZE];
    writeDigitsEndingAt(digitText + count, n, count);
    std::memset(digitText + count, '0', static_cast<std::size_t>(significant - count));
    char* out = end - length;
    if (sign) *out++ = digits.negative ? '-' : '+';
    if (k > 0) {
        std::memcpy(out, digitText, static_cast<std::size_t>(k));
        out += k;
        *out++ = '.';
        std::memcpy(out, digitText + k, static_cast<std::size_t>(significant - k));
        out += significant - k;
    } else {
        // The point, -k zeros and the d + k digits.
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-k));
        out += -k;
        std::memcpy(out, digitText, static_cast<std::size_t>(significant));
        out += significant;
    }
    if (withLetter) *out++ = letter;
    *out++ = shownExponent < 0 ? '-' : '+';
    writeDigitsEndingAt(out + exponentDigits, magnitude, exponentDigits);
    return justify(end - length, length, w);
}

// The significant digits E editing asks for (any, when the scale factor
// leaves none: the layout then gives asterisks).
DigitRequest exponentRequest(std::int64_t d, std::int64_t k) {
    d = std::max<std::int64_t>(d, 0);
    const std::int64_t significant = k <= 0 ? d + k : d + 1;
    return DigitRequest{false, std::clamp<std::int64_t>(significant, 1, SIGNIFICANT_DIGITS)};
}

}  // namespace

EditedField editIntegerOfAny(std::int32_t value, std::int32_t w, std::int32_t m, bool plusSigns,
                             char* end) {
    if (m > FIELD_SCRATCH_SIZE) return asteriskField();
    const std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::int64_t digits = digitCount(magnitude);
    const std::int64_t chars = std::max<std::int64_t>(digits, m);
    const bool sign = value < 0 || (plusSigns && chars > 0);
    const std::int64_t length = chars + (sign ? 1 : 0);
    if (length > w || length > FIELD_SCRATCH_SIZE) return asteriskField();
    if (digits > 0) writeDigitsBefore(end, magnitude);
    std::memset(end - chars, '0', static_cast<std::size_t>(chars - digits));
    if (sign) end[-1 - chars] = value < 0 ? '-' : '+';
    return justify(end - length, length, w);
}

EditedField editFixedOfAny(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                           bool plusSigns, char* end, DigitRoute route) {
    const DigitRequest request{true, std::int64_t{std::max(d, 0)} + scale};
    return layoutFixed(generateDigits(value, request, route), w, d, scale, plusSigns, end);
}

EditedField editExponent(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                         std::int32_t scale, bool plusSigns, char letter, char* end,
                         DigitRoute route) {
    return layoutExponent(generateDigits(value, exponentRequest(d, scale), route), w, d, e, scale,
                          plusSigns, letter, end);
}

EditedField editGeneral(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                        std::int32_t scale, bool plusSigns, char* end, DigitRoute route) {
    const RoundedDigits sixteen = generateDigits(value, SIXTEEN_DIGITS, route);
    const std::int64_t exponentWidth = e < 1 ? 2 : e;
    const std::int64_t exponent = sixteen.exponent10 + SIGNIFICANT_DIGITS;
    if (sixteen.kind == DigitKind::finite && sixteen.n != 0 && exponent >= 0 && exponent <= d) {
        // 0.1 <= |x| < 10^d: F editing without scale factor, d - exponent
        // decimals, in w - (e + 2) columns followed by e + 2 blanks.
        const std::int64_t blanks = exponentWidth + 2;
        const std::int64_t fixedWidth = std::int64_t{w} - blanks;
        if (fixedWidth < 0 || blanks >= FIELD_SCRATCH_SIZE) return asteriskField();
        // Subtle: laid out in the columns that the field and the most
        // characters one field may have both leave, so that a value that
        // does not fit writes nothing.
        const std::int64_t decimals = d - exponent;
        const std::int64_t columns =
            std::min<std::int64_t>(fixedWidth, FIELD_SCRATCH_SIZE - blanks);
        EditedField field = layoutFixed(generateDigits(value, DigitRequest{true, decimals}, route),
                                        columns, decimals, 0, plusSigns, end - blanks);
        if (field.asterisks()) return asteriskField();
        std::memset(end - blanks, ' ', static_cast<std::size_t>(blanks));
        field.leadingBlanks += static_cast<std::int32_t>(fixedWidth - columns);
        field.length += static_cast<std::int32_t>(blanks);
        return field;
    }
    return layoutExponent(generateDigits(value, exponentRequest(d, scale), route), w, d,
                          exponentWidth, scale, plusSigns, 'E', end);
}

EditedField editLogical(bool value, std::int32_t w) {
    static constexpr char TRUE_TEXT[] = "T";
    static constexpr char FALSE_TEXT[] = "F";
    EditedField field;
    field.text = value ? TRUE_TEXT : FALSE_TEXT;
    if (w >= 1) {
        field.leadingBlanks = w - 1;
        field.length = 1;
    }
    return field;
}

EditedField editHex(const void* bytes, std::size_t size, std::int32_t w, char* end) {
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    const auto* data = static_cast<const unsigned char*>(bytes);
    const std::int64_t allDigits = 2 * static_cast<std::int64_t>(size);
    const std::int64_t width = w == 0 ? allDigits : std::max<std::int32_t>(w, 0);
    // The leading digits that a narrow field leaves out must be zeros.
    const std::int64_t shown = std::min(allDigits, width);
    const std::int64_t leftOut = allDigits - shown;
    auto digitAtPosition = [&](std::int64_t i) {  // 0: the most significant half-byte
        const unsigned char byte = data[size - 1 - static_cast<std::size_t>(i / 2)];
        return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    };
    for (std::int64_t i = 0; i < leftOut; ++i) {
        if (digitAtPosition(i) != 0) return asteriskField();
    }
    if (shown > FIELD_SCRATCH_SIZE) return asteriskField();
    char* out = end - shown;
    for (std::int64_t i = 0; i < shown; ++i) out[i] = HEX_DIGITS[digitAtPosition(leftOut + i)];
    return justify(out, shown, width);
}

EditedField editListInteger(std::int32_t value, char* end) {
    return editInteger(value, LIST_INTEGER_WIDTH, 1, false, end);
}

EditedField editListDouble(double value, char* end, DigitRoute route) {
    constexpr int DECIMALS = 15;
    const RoundedDigits sixteen = generateDigits(value, SIXTEEN_DIGITS, route);
    const std::int64_t exponent = sixteen.exponent10 + SIGNIFICANT_DIGITS;
    if (sixteen.kind == DigitKind::finite && sixteen.n != 0 && exponent >= 1 && exponent <= 7) {
        return layoutFixed(sixteen, LIST_DOUBLE_WIDTH, DECIMALS, 0, false, end);
    }
    return layoutExponent(sixteen, LIST_DOUBLE_WIDTH, DECIMALS, 3, 1, false, 'E', end);
}

}  // namespace peltovar
