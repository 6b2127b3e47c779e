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

// Half a unit of the last of t digits kept of the 16 (t = 0 to 16): added to
// the 16-digit n, it carries into the kept digits exactly when the first digit
// dropped is 5 or more. All 16 kept, nothing is dropped and nothing added.
constexpr std::array<std::uint64_t, 17> makeHalfUnits() {
    std::array<std::uint64_t, 17> halves{};
    for (std::size_t t = 0; t < 16; ++t) {
        halves[t] = 5 * POWERS_OF_TEN[15 - t];
    }
    return halves;
}
constexpr std::array<std::uint64_t, 17> HALF_UNITS = makeHalfUnits();

// The short and lean routes of F and I editing build a field's text so that
// it ends here in the scratch area; their stores reach at most 20 bytes
// before it and 8 after it.
constexpr std::ptrdiff_t SHORT_FIELD_END = 40;
// F fields with at most this many decimals and at most 16 digits shown take
// the short route; I fields with at most this many digits asked for.
constexpr std::uint32_t SHORT_FIXED_MAX_DECIMALS = 16;
constexpr std::uint32_t SHORT_INTEGER_MAX_DIGITS = 16;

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

// The lean route of F editing takes fields whose d - 1 and r = d + p, ORed
// together, lie below 4 (so d is 1 to 4 and r 0 to 3; F w.1 to F w.3 without
// a scale factor among them), and values with |x| * 10^r = mantissa * 5^r /
// 2^shift for a shift from 32 to 63, so that the digits shown are fewer
// than 2^28.
constexpr std::uint32_t LEAN_MAX_DECIMALS = 4;
constexpr std::uint32_t LEAN_MIN_SHIFT = 32;

// The digit pairs "00" to "99" and the powers that the lean route needs, in
// one object so that the editors reach them all from one address.
struct DigitTables {
    std::array<char, 200> pairs;
    std::array<std::uint64_t, LEAN_MAX_DECIMALS + 1> powersOfFive;
    std::array<std::uint32_t, LEAN_MAX_DECIMALS + 1> powersOfTen;
};

constexpr DigitTables makeDigitTables() {
    DigitTables tables{};
    for (int i = 0; i < 100; ++i) {
        tables.pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        tables.pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    std::uint64_t five = 1;
    std::uint32_t ten = 1;
    for (std::size_t r = 0; r <= LEAN_MAX_DECIMALS; ++r) {
        tables.powersOfFive[r] = five;
        tables.powersOfTen[r] = ten;
        five *= 5;
        ten *= 10;
    }
    return tables;
}
constexpr DigitTables DIGIT_TABLES = makeDigitTables();
constexpr const std::array<char, 200>& DIGIT_PAIRS = DIGIT_TABLES.pairs;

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

// Writes the decimal digits of v so that they end at `end`, by pairs from the
// right, and returns where they start. 0 has no digits unless `zeroHasDigit`,
// but the character before `end` is '0' either way.
inline char* writeDigitsBefore(char* end, std::uint32_t v, bool zeroHasDigit) {
    while (v >= 100) {
        std::uint32_t rest = v / 100;
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[std::size_t{v - rest * 100} * 2], 2);
        v = rest;
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[std::size_t{v} * 2], 2);
        return end;
    }
    end[-1] = static_cast<char>('0' + v);
    return end - (v != 0 || zeroHasDigit ? 1 : 0);
}

// Writes the four digits of v < 10^4, zeros in front included, to out.
inline void writeFourDigits(char* out, std::uint32_t v) {
    std::uint32_t high = v / 100;
    std::memcpy(out, &DIGIT_PAIRS[std::size_t{high} * 2], 2);
    std::memcpy(out + 2, &DIGIT_PAIRS[std::size_t{v - high * 100} * 2], 2);
}

// The four digits of v < 10^4, zeros in front included, as the characters of
// a 32-bit word in memory order (the lean routes of I editing and of
// list-directed integers run only where that order is little-endian).
inline std::uint32_t fourDigitWord(std::uint32_t v) {
    std::uint32_t high = (v * 5243) >> 19;  // v / 100, exact below 43,699
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::memcpy(&first, &DIGIT_PAIRS[std::size_t{high} * 2], 2);
    std::memcpy(&second, &DIGIT_PAIRS[std::size_t{v - high * 100} * 2], 2);
    return first | std::uint32_t{second} << 16;
}

// How many of the first three characters of a four-digit word are zeros in
// front: the fourth digit always stays.
inline unsigned leadingZeros(std::uint32_t word) {
    constexpr std::uint32_t ZEROS = 0x30303030;
    return static_cast<unsigned>(std::countr_zero((word ^ ZEROS) | 0x01000000U)) >> 3;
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

// F editing of a value already rounded to the digits the field shows: the
// integer m (below 10^16) with its last d digits after the point. m has t
// digits, or t + 1 when rounding went up through nines to a new leading 1
// (m = 10^t), or none when it is 0 (t = 0). The rest is as in layoutFixed:
// no minus sign on a value shown as zero, a "0" before the point only in a
// field with no digit at all.
inline EditedField layoutFixedShort(std::uint64_t m, std::int64_t t, std::int64_t d,
                                    bool negative, bool plusSigns, std::int64_t w, char* scratch) {
    std::int64_t digitCount = t + (m >= POWERS_OF_TEN[static_cast<std::size_t>(t)] ? 1 : 0);
    std::int64_t integerChars = digitCount - d;
    if (integerChars <= 0) {
        integerChars = d == 0 ? 1 : 0;
    }
    negative = negative && m != 0;
    std::int64_t unsignedLength = integerChars + 1 + d;
    std::int64_t length = unsignedLength + (negative || plusSigns ? 1 : 0);
    if (length > w) {
        return asteriskField();
    }
    char* end = scratch + SHORT_FIELD_END;
    if (std::endian::native == std::endian::little && m < TEN_TO_8 && d <= 8) {
        // The 8 digits of m as characters, stored once so that the digit
        // before the point ends one place early, and once, shifted, so that
        // the last d digits end at `end`; the point goes between.
        constexpr std::uint64_t ZEROS = 0x3030303030303030ULL;
        std::uint64_t text = eightDigitBytes(m) | ZEROS;
        std::memcpy(end - 9, &text, 8);
        end[-1 - d] = '.';
        text >>= (8 * (8 - d)) & 63;
        std::memcpy(end - d, &text, 8);
    } else {
        writeDigitsEndingAt(end, m, d);
        end[-1 - d] = '.';
        writeDigitsEndingAt(end - 1 - d, m / POWERS_OF_TEN[static_cast<std::size_t>(d)],
                            integerChars);
    }
    // Subtle: without a sign this lands just before the text, where it is not seen.
    end[-1 - unsignedLength] = negative ? '-' : '+';
    EditedField field;
    field.leadingBlanks = w - length;
    field.text = end - length;
    field.length = static_cast<int>(length);
    return field;
}

// F editing of m * 10^-d (d from 1 to 4), m already rounded to the digits the
// field shows: the decimals, the point, the digits before the point right to
// left, then the sign. As in layoutFixed, a value shown as zero has no minus
// sign, and no "0" stands before the point.
inline EditedField layoutFixedLean(std::uint32_t m, std::uint32_t d, bool negative,
                                   bool plusSigns, std::int64_t w, char* scratch) {
    char* end = scratch + SHORT_FIELD_END;
    bool minus = negative && m != 0;
    char signChar = static_cast<char>('+' + 2 * static_cast<int>(minus));  // '-' is '+' + 2
    std::int64_t signLength = static_cast<int>(minus) | static_cast<int>(plusSigns);
    std::uint32_t unit = DIGIT_TABLES.powersOfTen[d];
    std::uint32_t whole = m / unit;
    std::uint32_t decimals = m - whole * unit;
    // The decimals as four digits ending at `end`: the point and the digits
    // before it then cover those that are not shown, or they lie before the text.
    writeFourDigits(end - 4, decimals);
    char* point = end - 1 - d;
    *point = '.';
    char* p = writeDigitsBefore(point, whole, false);
    p[-1] = signChar;
    p -= signLength;
    std::int64_t length = end - p;
    if (length > w) [[unlikely]] {
        return asteriskField();
    }
    EditedField field;
    field.leadingBlanks = w - length;
    field.text = p;
    field.length = static_cast<int>(length);
    return field;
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

// I editing of any field: the digits counted first, then laid out.
[[gnu::noinline]] EditedField editIntegerGeneral(std::int32_t value, std::int32_t w, std::int32_t m,
                               bool plusSigns, char* scratch) {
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

namespace {

// I editing of the fields that the lean route of editInteger leaves: with up
// to 16 digits asked for, the digits right to left from the end of the text
// over 16 zeros that stand ready for an m larger than the digit count; any
// other field by the general layout.
[[gnu::noinline]] EditedField editIntegerShort(std::int32_t value, std::int32_t w,
                                               std::int32_t m, bool plusSigns, char* scratch) {
    if (static_cast<std::uint32_t>(m) > SHORT_INTEGER_MAX_DIGITS) {
        return editIntegerGeneral(value, w, m, plusSigns, scratch);
    }
    static constexpr char SIXTEEN_ZEROS[16] = {'0', '0', '0', '0', '0', '0', '0', '0',
                                               '0', '0', '0', '0', '0', '0', '0', '0'};
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char* end = scratch + SHORT_FIELD_END;
    std::memcpy(end - 16, SIXTEEN_ZEROS, 16);
    std::int64_t digitChars =
        std::max<std::int64_t>(end - writeDigitsBefore(end, magnitude, false), m);
    bool negative = value < 0;
    std::int64_t length = digitChars + (negative || (plusSigns && digitChars > 0) ? 1 : 0);
    if (length > w) {
        return asteriskField();
    }
    // Subtle: without a sign this lands just before the text, where it is not seen.
    end[-1 - digitChars] = negative ? '-' : '+';
    EditedField field;
    field.leadingBlanks = w - length;
    field.text = end - length;
    field.length = static_cast<int>(length);
    return field;
}

}  // namespace

EditedField editInteger(std::int32_t value, std::int32_t w, std::int32_t m, bool plusSigns,
                        char* scratch) {
    // The lean route, for Iw (m = 1) of v from 0 to 9999: the field is the
    // four digits without the zeros in front, with a sign only under plus signs.
    if (std::endian::native != std::endian::little || static_cast<std::uint32_t>(value) >= 10000 ||
        m != 1) [[unlikely]] {
        return editIntegerShort(value, w, m, plusSigns, scratch);
    }
    char* end = scratch + SHORT_FIELD_END;
    std::uint32_t word = fourDigitWord(static_cast<std::uint32_t>(value));
    std::memcpy(end - 4, &word, 4);
    int length = 4 - static_cast<int>(leadingZeros(word));
    if (plusSigns) [[unlikely]] {
        end[-1 - length] = '+';
        ++length;
    }
    if (length > w) [[unlikely]] {
        return asteriskField();
    }
    EditedField field;
    field.leadingBlanks = w - length;
    field.text = end - length;
    field.length = length;
    return field;
}

EditedField editFixedGeneral(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                             bool plusSigns, char* scratch) {
    if (!std::isfinite(value)) {
        return editNotFinite(value, w, plusSigns);
    }
    return layoutFixed(sixteenDigits(value), w, d, scale, plusSigns, scratch);
}

namespace {

// F editing of the values and fields that the lean route of editFixed leaves:
// the 16 digits by the 128-bit conversion and, when at most 16 digits are
// shown, rounded to them in one step, m = (n + half a unit) / 10^(16 - t);
// anything else by the general layout.
[[gnu::noinline]] EditedField editFixedShort(double value, std::int32_t w, std::int32_t d,
                                              std::int32_t scale, bool plusSigns, char* scratch) {
    SixteenDigits digits;
    if (sixteenDigitsFast(value, digits)) {
        std::int64_t t = std::int64_t{digits.exponent} + scale + d;
        if (t > SIGNIFICANT_DIGITS || static_cast<std::uint32_t>(d) > SHORT_FIXED_MAX_DECIMALS) {
            return layoutFixed(digits, w, d, scale, plusSigns, scratch);
        }
        std::uint64_t m = 0;
        if (t >= 0) {
            std::size_t kept = static_cast<std::size_t>(t);
            m = (digits.n + HALF_UNITS[kept]) / POWERS_OF_TEN[SIGNIFICANT_DIGITS - kept];
        } else {
            t = 0;  // less than a tenth of a unit in the last place: zero
        }
        return layoutFixedShort(m, t, d, digits.negative, plusSigns, w, scratch);
    }
    if (value == 0.0 && static_cast<std::uint32_t>(d) <= SHORT_FIXED_MAX_DECIMALS) {
        return layoutFixedShort(0, 0, d, false, plusSigns, w, scratch);
    }
    return editFixedGeneral(value, w, d, scale, plusSigns, scratch);
}

}  // namespace

EditedField editFixed(double value, std::int32_t w, std::int32_t d, std::int32_t scale,
                      bool plusSigns, char* scratch) {
    // The lean route, for the fields of a report (see LEAN_MIN_SHIFT):
    // |x| * 10^r = mantissa * 5^r / 2^shift lies below 2^28. Its integer
    // part rounded half up on the exact value gives the field's digits m,
    // except when the 16-digit rounding, which comes first, makes a tie that
    // the exact value just misses: 0.12499999999999999 is 0.1250000000000000,
    // so F6.2 shows .13. That needs a fraction below one half by at most half a
    // unit of the 16th digit, 0.5 * 10^(e + r - 16) with e + r at most 9 here,
    // which is less than 2^-20: a fraction that close takes the short route.
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Unsigned, so that any d and p are safe: r wraps round for the fields
    // left out.
    std::uint32_t decimals = static_cast<std::uint32_t>(d);
    std::uint32_t r = decimals + static_cast<std::uint32_t>(scale);
    // |x| = mantissa * 2^(biased - 1075); zeros, subnormals, infinities and
    // NaN all give a shift far outside 32 to 63.
    std::uint32_t shift = 1075 - static_cast<std::uint32_t>((bits >> 52) & 0x7FF) - r;
    if (((decimals - 1) | r) < 4 && shift - LEAN_MIN_SHIFT < 64 - LEAN_MIN_SHIFT) [[likely]] {
        std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
        // mantissa * 5^r * 2^(64 - shift), below 2^(53 + 7 + 32): the high
        // half is the integer part, the low half the bits after the point,
        // from the top bit down (a half is 2^63).
        Uint128 product = Uint128{mantissa} * (DIGIT_TABLES.powersOfFive[r] << (64 - shift));
        std::uint64_t fraction = static_cast<std::uint64_t>(product);
        constexpr std::uint64_t JUST_BELOW_HALF = (std::uint64_t{1} << 19) - 1;  // top 20 bits
        if (fraction >> 44 != JUST_BELOW_HALF) [[likely]] {
            std::uint32_t m = static_cast<std::uint32_t>(static_cast<std::uint64_t>(product >> 64) +
                                                         (fraction >> 63));
            return layoutFixedLean(m, decimals, (bits >> 63) != 0, plusSigns, w, scratch);
        }
    }
    return editFixedShort(value, w, d, scale, plusSigns, scratch);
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
    if (std::endian::native == std::endian::little &&
        static_cast<std::uint32_t>(value) < 10000) [[likely]] {
        // 0 to 9999: blanks, four digits, then blanks again over the zeros in
        // front that are not shown.
        std::memset(out, ' ', WIDTH - 4);
        std::uint32_t word = fourDigitWord(static_cast<std::uint32_t>(value));
        std::memcpy(out + WIDTH - 4, &word, 4);
        std::memset(out + WIDTH - 8 + leadingZeros(word), ' ', 4);
        return WIDTH;
    }
    std::memset(out, ' ', WIDTH);
    std::uint32_t magnitude =
        value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char* p = writeDigitsBefore(out + WIDTH, magnitude, true);
    // At most 10 digits, so the character before them is in the field.
    p[-1] = value < 0 ? '-' : ' ';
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
