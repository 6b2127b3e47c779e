// Output editing: the 16-significant-digit decimal conversion of a double and
// the layout of I, F, E, D, G, L and Z fields and of list-directed values.
#include "recordio/edit_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace peltovar {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr int SIGNIFICANT_DIGITS = 16;

constexpr std::array<std::uint64_t, 20> makePowersOfTen() {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t p = 1;
    for (auto& entry : powers) {
        entry = p;
        p *= 10;
    }
    return powers;
}
constexpr std::array<std::uint64_t, 20> POWERS_OF_TEN = makePowersOfTen();
constexpr std::uint64_t TEN_TO_8 = POWERS_OF_TEN[8];
constexpr std::uint64_t TEN_TO_15 = POWERS_OF_TEN[15];
constexpr std::uint64_t TEN_TO_16 = POWERS_OF_TEN[16];

// The fast path multiplies the 53-bit mantissa by 5^s, s up to this; 5^32 is
// below 2^75, so the product stays below 2^128.
constexpr int FAST_MAX_POWER = 32;

constexpr std::array<Uint128, FAST_MAX_POWER + 1> makePowersOfFive() {
    std::array<Uint128, FAST_MAX_POWER + 1> powers{};
    Uint128 p = 1;
    for (auto& entry : powers) {
        entry = p;
        p *= 5;
    }
    return powers;
}
constexpr std::array<Uint128, FAST_MAX_POWER + 1> POWERS_OF_FIVE = makePowersOfFive();

constexpr std::array<char, 200> makeDigitPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
constexpr std::array<char, 200> DIGIT_PAIRS = makeDigitPairs();

// floor(log10(2^e)), exact for |e| <= 2620.
constexpr int floorLog10Pow2(int e) { return (e * 315653) >> 20; }

// Writes the lowest `count` decimal digits of v so that they end at `end`.
void writeDigitsEndingAt(char* end, std::uint64_t v, std::int64_t count) {
    while (count >= 2) {
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[2 * (v % 100)], 2);
        v /= 100;
        count -= 2;
    }
    if (count == 1) {
        end[-1] = static_cast<char>('0' + v % 10);
    }
}

// A double rounded to 16 significant digits as an integer: |x| is about
// n * 10^(exponent - 16) with 10^15 <= n < 10^16; n = 0 (exponent 0, not
// negative) for zero, and for infinities and NaN, which keep only the sign
// of an infinity.
struct SixteenDigits {
    std::uint64_t n = 0;
    int exponent = 0;
    bool negative = false;
};

// Digits are laid out from a 128-bit value holding 16 digits as byte values
// 0 to 9, the first digit in the lowest byte, so that a run of digits starting
// anywhere is one shift and one 16-byte store.

// The 8 digits of v < 10^8 as bytes, the first in the lowest: v is split into
// 4-digit lanes of 32 bits, then 2-digit lanes of 16 bits, then bytes, by
// multiplying with reciprocals.
inline std::uint64_t eightDigitBytes(std::uint64_t v) {
    std::uint64_t lanes = v / 10000 | (v % 10000) << 32;
    std::uint64_t hundreds = ((lanes * 5243) >> 19) & 0x0000007F0000007FULL;
    lanes = hundreds | (lanes - hundreds * 100) << 16;
    std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000FULL;
    return tens | (lanes - tens * 10) << 8;
}

// The first `needed` (up to 16) digits of n < 10^16 as bytes; the bytes after
// them may be zero instead of the digits.
inline Uint128 digitBytes(std::uint64_t n, std::int64_t needed) {
    Uint128 high = eightDigitBytes(n / TEN_TO_8);
    if (needed <= 8) {
        return high;
    }
    return high | Uint128{eightDigitBytes(n % TEN_TO_8)} << 64;
}

// Digit i of the bytes (zero outside 0 to 15), as a character.
char digitChar(Uint128 digits, std::int64_t i) {
    if (i < 0 || i >= SIGNIFICANT_DIGITS) {
        return '0';
    }
    return static_cast<char>('0' + static_cast<int>((digits >> (8 * i)) & 0xFF));
}

// Stores the 16 digits of the bytes as characters at out (16 bytes).
void storeSixteen(char* out, Uint128 digits) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ZEROS = 0x3030303030303030ULL;
        Uint128 text = digits | (Uint128{ZEROS} << 64 | ZEROS);
        std::memcpy(out, &text, 16);
    } else {
        for (std::int64_t i = 0; i < SIGNIFICANT_DIGITS; ++i) {
            out[i] = digitChar(digits, i);
        }
    }
}

// Writes digits `first` to `first + count - 1` of the sequence D made of the
// 16 digits and then zeros (zeros also at negative indexes), one at a time.
void writeRunByDigit(char* out, Uint128 digits, std::int64_t first, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        out[i] = digitChar(digits, first + i);
    }
}

// The same, but when count is 16 or less and 16 bytes fit before `limit` (the
// end of the area out lies in), as one shift and one store, which also writes
// characters past the run.
inline void writeRun(char* out, Uint128 digits, std::int64_t first, std::int64_t count,
                     const char* limit) {
    if (count <= SIGNIFICANT_DIGITS && first > -SIGNIFICANT_DIGITS && first < SIGNIFICANT_DIGITS &&
        limit - out >= SIGNIFICANT_DIGITS) {
        storeSixteen(out, first >= 0 ? digits >> (8 * first) : digits << (-8 * first));
    } else {
        writeRunByDigit(out, digits, first, count);
    }
}

// Half a unit of the last of `keep` digits (0 to 15): 5 * 10^(15 - keep).
// Added to the 16-digit n, it carries into the kept digits exactly when the
// first dropped digit is 5 or more; the digits after them are then not used.
std::uint64_t halfUnitAfter(std::int64_t keep) {
    return 5 * POWERS_OF_TEN[static_cast<std::size_t>(SIGNIFICANT_DIGITS - 1 - keep)];
}

SixteenDigits sixteenDigitsExact(double x) {
    SixteenDigits result;
    if (x == 0.0 || !std::isfinite(x)) {
        result.negative = std::isinf(x) && std::signbit(x);
        return result;
    }
    // Every double's decimal expansion is finite, with at most 767 significant
    // digits; 770 after the first digit give all of it.
    constexpr int PRECISION = 770;
    char buffer[800];
    std::to_chars_result converted = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                                   std::chars_format::scientific, PRECISION);
    // buffer: D1 "." D2 ... D771 "e" sign exponent
    const char* exponentText = buffer + 2 + PRECISION + 1;
    if (*exponentText == '+') {
        ++exponentText;
    }
    int exponent = 0;
    std::from_chars(exponentText, converted.ptr, exponent);
    std::uint64_t n = static_cast<std::uint64_t>(buffer[0] - '0');
    for (int i = 2; i <= SIGNIFICANT_DIGITS; ++i) {
        n = n * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    }
    // Half a unit of the 16th digit added and the rest cut: up exactly when
    // the 17th digit of the exact expansion is 5 or more.
    result.exponent = exponent + 1;
    if (buffer[SIGNIFICANT_DIGITS + 1] >= '5' && ++n == TEN_TO_16) {
        n = TEN_TO_15;
        ++result.exponent;
    }
    result.n = n;
    result.negative = std::signbit(x);
    return result;
}

inline bool sixteenDigitsFast(double x, SixteenDigits& out) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) {
        return false;  // zero, subnormal, infinity or NaN
    }
    std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    int q = biased - 1075;  // |x| = mantissa * 2^q, 2^52 <= mantissa < 2^53
    // 2^(q+52) <= |x| < 2^(q+53), so 10^(e0-1) <= |x| < 10^(e0+1).
    int e0 = floorLog10Pow2(q + 52) + 1;
    int s = SIGNIFICANT_DIGITS - e0;
    // n = floor(|x| * 10^s) lies in [10^15, 10^17); `up` tells whether the
    // fraction cut off is at least one half.
    std::uint64_t n = 0;
    bool up = false;
    if (s >= 0 && s <= FAST_MAX_POWER) {
        // |x| * 10^s = mantissa * 5^s * 2^(q+s)
        Uint128 product = Uint128{mantissa} * POWERS_OF_FIVE[static_cast<std::size_t>(s)];
        int shift = -(q + s);
        if (shift > 0 && shift < 128) {
            // The bit below the cut is the half: up when it is set.
            std::uint64_t withHalf = static_cast<std::uint64_t>(product >> (shift - 1));
            n = withHalf >> 1;
            up = (withHalf & 1) != 0;
        } else if (shift <= 0) {
            n = static_cast<std::uint64_t>(product << -shift);
        } else {
            return false;
        }
    } else if (s < 0 && s >= -4 && q >= 0 && q <= 11) {
        // An integer below 2^64 with more than 16 digits. Subtle: no double
        // here is an exact tie, but the test stays exact all the same.
        std::uint64_t whole = mantissa << q;
        std::uint64_t divisor = POWERS_OF_TEN[static_cast<std::size_t>(-s)];
        n = whole / divisor;
        up = 2 * (whole % divisor) >= divisor;
    } else {
        return false;  // below about 1e-17 or above 2^64
    }
    // 17 digits: the 17th alone decides, since what lies below it is less
    // than a tenth of a unit.
    bool seventeen = n >= TEN_TO_16;
    std::uint64_t tenth = n / 10;
    up = seventeen ? n - tenth * 10 >= 5 : up;
    n = seventeen ? tenth : n;
    int exponent = e0 + (seventeen ? 1 : 0);
    n += up ? 1 : 0;
    if (n == TEN_TO_16) {
        n = TEN_TO_15;
        ++exponent;
    }
    out.n = n;
    out.exponent = exponent;
    out.negative = (bits >> 63) != 0;
    return true;
}

inline SixteenDigits sixteenDigits(double x) {
    SixteenDigits result;
    if (sixteenDigitsFast(x, result)) {
        return result;
    }
    return sixteenDigitsExact(x);
}

DecimalDigits toDecimalDigitsOf(const SixteenDigits& value) {
    DecimalDigits result;
    result.negative = value.negative;
    if (value.n == 0) {
        result.digits[0] = '0';
        result.count = 1;
        return result;
    }
    storeSixteen(result.digits, digitBytes(value.n, SIGNIFICANT_DIGITS));
    int count = SIGNIFICANT_DIGITS;
    while (result.digits[count - 1] == '0') {
        --count;
    }
    result.count = count;
    result.exponent = value.exponent;
    return result;
}

EditedField asteriskField() {
    EditedField field;
    field.asterisks = true;
    return field;
}

// A field of `length` characters at `text`, right-justified in w columns, or
// asterisks when it is longer than w.
EditedField justify(const char* text, std::int64_t length, std::int64_t w) {
    if (length > w) {
        return asteriskField();
    }
    EditedField field;
    field.leadingBlanks = w - length;
    field.text = text;
    field.length = static_cast<int>(length);
    return field;
}

// NaN and the infinities, right-justified; the long form of an infinity when
// the field has room for it.
EditedField editNotFinite(double value, std::int64_t w, bool plusSigns) {
    static constexpr char NAN_TEXT[] = "NaN";
    static constexpr char MINUS_INFINITY[] = "-Infinity";
    static constexpr char PLUS_INFINITY[] = "+Infinity";
    if (std::isnan(value)) {
        return justify(NAN_TEXT, 3, w);
    }
    const char* text = MINUS_INFINITY;
    std::int64_t signLength = 1;
    if (!std::signbit(value)) {
        text = plusSigns ? PLUS_INFINITY : PLUS_INFINITY + 1;
        signLength = plusSigns ? 1 : 0;
    }
    std::int64_t longLength = signLength + 8;
    return justify(text, w >= longLength ? longLength : signLength + 3, w);
}

// F editing of a converted value: w columns, d decimals, scale factor p.
inline EditedField layoutFixed(SixteenDigits value, std::int64_t w, std::int64_t d, std::int64_t p,
                        bool plusSigns, char* scratch) {
    d = std::max<std::int64_t>(d, 0);
    bool negative = value.negative;
    // The digits printed are the first t of the sequence D (the digits of n,
    // then zeros), k of them before the point.
    std::uint64_t n = value.n;
    std::int64_t k = 0;
    std::int64_t t = d;
    if (n == 0) {
        negative = false;
    } else {
        k = value.exponent + p;
        t = k + d;
        if (k < -d) {
            // Less than a tenth of a unit in the last place: zero, no sign.
            k = -d;
            t = 0;
            negative = false;
        } else if (t < SIGNIFICANT_DIGITS) {
            n += halfUnitAfter(t);
            if (n >= TEN_TO_16) {
                // Rounded up through nines to a new leading digit 1.
                n /= 10;
                ++k;
                ++t;
            } else if (t == 0) {
                // Subtle: a negative value that rounds to zero prints no minus sign.
                negative = false;
            }
        }
    }
    if (t >= FIELD_SCRATCH_SIZE) {
        return asteriskField();
    }
    bool sign = negative || plusSigns;
    std::int64_t integerChars = k > 0 ? k : (k == 0 && t == 0 ? 1 : 0);
    // After the point there are always d characters, D[k] to D[k + d - 1]:
    // for k < 0, -k zeros and then the first t digits.
    std::int64_t length = (sign ? 1 : 0) + integerChars + 1 + d;
    if (length > w || length > FIELD_SCRATCH_SIZE) {
        return asteriskField();
    }
    Uint128 digits = digitBytes(n, t);
    const char* limit = scratch + FIELD_SCRATCH_SIZE;
    char* out = scratch;
    if (sign) {
        *out++ = negative ? '-' : '+';
    }
    if (k > 0) {
        writeRun(out, digits, 0, k, limit);
        out += k;
    } else if (integerChars == 1) {
        *out++ = '0';
    }
    *out++ = '.';
    writeRun(out, digits, k, d, limit);
    return justify(scratch, length, w);
}

// E or D editing of a converted value: w columns, d digits after the point,
// e exponent digits (2 also stands for an absent e), scale factor k.
EditedField layoutExponent(SixteenDigits value, std::int64_t w, std::int64_t d,
                           std::int64_t e, std::int64_t k, bool plusSigns, char letter,
                           char* scratch) {
    d = std::max<std::int64_t>(d, 0);
    if (e < 1) {
        e = 2;
    }
    // The scale factor must leave at least one significant digit.
    if (!((-d < k && k <= 0) || (0 < k && k < d + 2))) {
        return asteriskField();
    }
    std::int64_t significant = k <= 0 ? d + k : d + 1;
    if (significant >= FIELD_SCRATCH_SIZE || e >= FIELD_SCRATCH_SIZE) {
        return asteriskField();
    }
    std::uint64_t n = value.n;
    std::int64_t exponent = value.exponent;
    if (n != 0 && significant < SIGNIFICANT_DIGITS) {
        n += halfUnitAfter(significant);
        if (n >= TEN_TO_16) {
            n /= 10;  // "1" and zeros, still `significant` digits
            ++exponent;
        }
    }
    std::int64_t shownExponent = n == 0 ? 0 : exponent - k;
    std::uint64_t magnitude =
        static_cast<std::uint64_t>(shownExponent < 0 ? -shownExponent : shownExponent);
    bool withLetter = true;
    std::int64_t exponentDigits = e;
    if (e < 19 && magnitude >= POWERS_OF_TEN[static_cast<std::size_t>(e)]) {
        if (e == 2 && magnitude <= 999) {
            withLetter = false;
            exponentDigits = 3;
        } else {
            return asteriskField();
        }
    }
    bool sign = value.negative || plusSigns;
    std::int64_t mantissaLength = (sign ? 1 : 0) + (k > 0 ? d + 2 : d + 1);
    std::int64_t length = mantissaLength + (withLetter ? 1 : 0) + 1 + exponentDigits;
    if (length > w || length > FIELD_SCRATCH_SIZE) {
        return asteriskField();
    }
    Uint128 digits = digitBytes(n, significant);
    const char* limit = scratch + FIELD_SCRATCH_SIZE;
    char* out = scratch;
    if (sign) {
        *out++ = value.negative ? '-' : '+';
    }
    if (k > 0) {
        writeRun(out, digits, 0, k, limit);
        out += k;
        *out++ = '.';
        writeRun(out, digits, k, d - k + 1, limit);
        out += d - k + 1;
    } else {
        // The point, -k zeros and d + k digits: D[k] to D[k + d - 1].
        *out++ = '.';
        writeRun(out, digits, k, d, limit);
        out += d;
    }
    if (withLetter) {
        *out++ = letter;
    }
    *out++ = shownExponent < 0 ? '-' : '+';
    std::memset(out, '0', static_cast<std::size_t>(exponentDigits));
    writeDigitsEndingAt(out + exponentDigits, magnitude, std::min<std::int64_t>(exponentDigits, 3));
    return justify(scratch, length, w);
}

}  // namespace

DecimalDigits toDecimalDigitsExact(double x) { return toDecimalDigitsOf(sixteenDigitsExact(x)); }

bool toDecimalDigitsFast(double x, DecimalDigits& out) {
    SixteenDigits value;
    if (!sixteenDigitsFast(x, value)) {
        return false;
    }
    out = toDecimalDigitsOf(value);
    return true;
}

DecimalDigits toDecimalDigits(double x) { return toDecimalDigitsOf(sixteenDigits(x)); }

EditedField editInteger(std::int32_t value, std::int32_t w, std::int32_t m, bool plusSigns,
                        char* scratch) {
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::int64_t digitCount = 0;
    for (std::uint32_t rest = magnitude; rest != 0; rest /= 10) {
        ++digitCount;
    }
    std::int64_t zeros = std::max<std::int64_t>(std::int64_t{m} - digitCount, 0);
    bool sign = value < 0 || (plusSigns && digitCount + zeros > 0);
    std::int64_t length = (sign ? 1 : 0) + zeros + digitCount;
    if (length > w || length > FIELD_SCRATCH_SIZE) {
        return asteriskField();
    }
    char* out = scratch;
    if (sign) {
        *out++ = value < 0 ? '-' : '+';
    }
    std::memset(out, '0', static_cast<std::size_t>(zeros));
    writeDigitsEndingAt(out + zeros + digitCount, magnitude, digitCount);
    return justify(scratch, length, w);
}

EditedField editFixed(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                      bool plusSigns, char* scratch) {
    if (!std::isfinite(value)) {
        return editNotFinite(value, w, plusSigns);
    }
    return layoutFixed(sixteenDigits(value), w, d, scale, plusSigns, scratch);
}

EditedField editExponent(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                         std::int32_t scale, bool plusSigns, char letter, char* scratch) {
    if (!std::isfinite(value)) {
        return editNotFinite(value, w, plusSigns);
    }
    return layoutExponent(sixteenDigits(value), w, d, e, scale, plusSigns, letter, scratch);
}

EditedField editGeneral(double value, std::int32_t w, std::int32_t d, std::int32_t e,
                        std::int32_t scale, bool plusSigns, char* scratch) {
    if (!std::isfinite(value)) {
        return editNotFinite(value, w, plusSigns);
    }
    SixteenDigits digits = sixteenDigits(value);
    std::int64_t exponentWidth = e < 1 ? 2 : e;
    std::int64_t blanks = exponentWidth + 2;
    // 0.1 <= |x| < 10^d: F editing without scale factor, d - exponent
    // decimals, in w - (e + 2) columns followed by e + 2 blanks.
    if (digits.n != 0 && digits.exponent >= 0 && digits.exponent <= d) {
        std::int64_t fixedWidth = std::int64_t{w} - blanks;
        if (fixedWidth < 0) {
            return asteriskField();
        }
        EditedField field =
            layoutFixed(digits, fixedWidth, d - digits.exponent, 0, plusSigns, scratch);
        if (field.asterisks || field.length + blanks > FIELD_SCRATCH_SIZE) {
            return asteriskField();
        }
        std::memset(scratch + field.length, ' ', static_cast<std::size_t>(blanks));
        field.length += static_cast<int>(blanks);
        return field;
    }
    return layoutExponent(digits, w, d, exponentWidth, scale, plusSigns, 'E', scratch);
}

EditedField editLogical(bool value, std::int32_t w, char* /*scratch*/) {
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

EditedField editHex(const void* bytes, std::size_t size, std::int32_t w, char* scratch) {
    static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::int64_t allDigits = 2 * static_cast<std::int64_t>(size);
    std::int64_t width = w == 0 ? allDigits : std::max<std::int32_t>(w, 0);
    // The leading digits that a narrow field leaves out must be zeros.
    std::int64_t shown = std::min(allDigits, width);
    std::int64_t leftOut = allDigits - shown;
    auto digitAtPosition = [&](std::int64_t i) {  // 0: the most significant half-byte
        unsigned char byte = data[size - 1 - static_cast<std::size_t>(i / 2)];
        return i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    };
    for (std::int64_t i = 0; i < leftOut; ++i) {
        if (digitAtPosition(i) != 0) {
            return asteriskField();
        }
    }
    if (shown > FIELD_SCRATCH_SIZE) {
        return asteriskField();
    }
    for (std::int64_t i = 0; i < shown; ++i) {
        scratch[i] = HEX_DIGITS[digitAtPosition(leftOut + i)];
    }
    return justify(scratch, shown, width);
}

int formatListInteger(std::int32_t value, char* out) {
    constexpr int WIDTH = 11;
    std::memset(out, ' ', WIDTH);
    char* p = out + WIDTH;
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--p = '-';
    }
    return WIDTH;
}

int formatListDouble(double value, char* out) {
    constexpr int WIDTH = 24;
    constexpr int DECIMALS = 15;
    std::memset(out, ' ', WIDTH);
    if (!std::isfinite(value)) {
        EditedField field = editNotFinite(value, WIDTH, false);
        std::memcpy(out + field.leadingBlanks, field.text, static_cast<std::size_t>(field.length));
        return WIDTH;
    }
    SixteenDigits value16 = sixteenDigits(value);
    Uint128 digits = digitBytes(value16.n, SIGNIFICANT_DIGITS);
    char text[WIDTH + SIGNIFICANT_DIGITS];
    const char* limit = text + sizeof text;
    char* p = text;
    if (value16.negative) {
        *p++ = '-';
    }
    if (value16.n != 0 && value16.exponent >= 1 && value16.exponent <= 7) {
        // 1 <= rounded magnitude < 10^7: as F24.15, the 16 digits and zeros.
        writeRun(p, digits, 0, value16.exponent, limit);
        p += value16.exponent;
        *p++ = '.';
        writeRun(p, digits, value16.exponent, DECIMALS, limit);
        p += DECIMALS;
    } else {
        // As 1PE24.15E3: one digit, the point, 15 digits, E, sign, 3 digits.
        *p++ = digitChar(digits, 0);
        *p++ = '.';
        writeRun(p, digits, 1, DECIMALS, limit);
        p += DECIMALS;
        int exponent = value16.n == 0 ? 0 : value16.exponent - 1;
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        writeDigitsEndingAt(p + 3, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent),
                            3);
        p += 3;
    }
    std::int64_t length = p - text;
    std::memcpy(out + (WIDTH - length), text, static_cast<std::size_t>(length));
    return WIDTH;
}

}  // namespace peltovar
