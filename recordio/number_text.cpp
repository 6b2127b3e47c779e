// Conversion of integer and real text read from input (free format and formatted).
#include "recordio/number_text.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

#include "recordio/error_catalogue.h"

namespace peltovar {

namespace {

constexpr std::size_t MAX_REAL_TEXT = 100;

// Significant digits that take part in a real's value; later ones only count
// for the magnitude (before the point) or are dropped (after it).
constexpr int MAX_REAL_DIGITS = 18;
// Exponents are accumulated up to this bound; anything beyond it is far
// outside the range of a double either way.
constexpr int EXPONENT_BOUND = 100000;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit of radix up to 36, or 36 when c is no digit at all.
unsigned radixDigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10U;
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10U;
    return 36U;
}

}  // namespace

IntegerConversion convertKeptInteger(const char* chars, std::size_t count, bool blankZero) {
    FieldText field;
    field.blankZero = blankZero;
    field.keepAll(chars, static_cast<std::int64_t>(count));
    const char* const text = field.text;
    const auto length = static_cast<std::size_t>(field.length);
    if (field.tooLong) {
        // Only the digits and sign of an over-long text decide its error.
        bool digits = true;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = text[i];
            if (!isDecimalDigit(c) && !(i == 0 && (c == '+' || c == '-'))) digits = false;
        }
        return {0, digits ? ERR_INTEGER_OVERFLOW : ERR_INVALID_INTEGER};
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Decimal digits: the number itself, or the radix when a "#" follows.
    // The magnitude saturates just above the 32-bit range; whether it is too
    // large is decided only once the form (decimal or radix) is known.
    constexpr std::uint64_t SATURATED = 0x100000000ULL;
    std::uint64_t decimal = 0;
    for (; i < length && isDecimalDigit(text[i]); ++i) {
        decimal = decimal * 10U + static_cast<unsigned>(text[i] - '0');
        if (decimal > SATURATED) decimal = SATURATED;
    }
    if (i == length) {
        // -2147483648 is the one value beyond 2147483647 in magnitude that a
        // 32-bit integer holds.
        if (decimal > (negative ? 2147483648U : 2147483647U)) return {0, ERR_INTEGER_OVERFLOW};
        const auto magnitude = static_cast<std::uint32_t>(decimal);
        return {static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude), 0};
    }
    if (text[i] != '#') return {0, ERR_INVALID_INTEGER};
    ++i;
    const std::uint64_t radix = decimal == 0 ? 16U : decimal;
    if (radix < 2U || radix > 36U) return {0, ERR_ILLEGAL_RADIX};
    std::uint32_t pattern = 0;
    for (; i < length; ++i) {
        if (text[i] == '#') return {0, ERR_MULTIPLE_RADIX};
        const unsigned digit = radixDigitValue(text[i]);
        if (digit >= radix) return {0, ERR_INVALID_INTEGER};
        const std::uint64_t next = static_cast<std::uint64_t>(pattern) * radix + digit;
        if (next > 0xFFFFFFFFULL) return {0, ERR_INTEGER_OVERFLOW};
        pattern = static_cast<std::uint32_t>(next);
    }
    // The pattern is a two's-complement value; the sign negates it modulo 2^32.
    if (negative) pattern = 0U - pattern;
    return {static_cast<std::int32_t>(pattern), 0};
}

RealConversion parseRealText(const char* text, std::size_t length, int scaleFactor,
                             int impliedDecimals) {
    if (length > MAX_REAL_TEXT) return {0.0, ERR_INVALID_REAL};

    std::size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa. Leading zeros carry no digit; the digits kept are gathered in
    // `digits` with the decimal exponent of the last one kept in `scale`.
    char digits[MAX_REAL_DIGITS];
    int digitCount = 0;
    int scale = 0;
    bool anyDigit = false;
    bool point = false;
    for (; i < length; ++i) {
        const char c = text[i];
        if (isDecimalDigit(c)) {
            anyDigit = true;
            if (digitCount == 0 && c == '0') {
                if (point) --scale;
            } else if (digitCount < MAX_REAL_DIGITS) {
                digits[digitCount++] = c;
                if (point) --scale;
            } else if (!point) {
                // Dropped, but it still makes the number ten times larger.
                if (scale < EXPONENT_BOUND) ++scale;
            }
        } else if (c == '.') {
            if (point) return {0.0, anyDigit ? ERR_INVALID_REAL : ERR_REAL_INDEFINITE};
            point = true;
        } else {
            break;
        }
    }

    // Exponent: a letter E or D with an optional sign, or a sign alone; at
    // least one digit either way.
    bool hasExponent = false;
    int exponent = 0;
    if (i < length) {
        const char c = text[i];
        bool exponentNegative = false;
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            ++i;
            if (i < length && (text[i] == '+' || text[i] == '-')) {
                exponentNegative = text[i] == '-';
                ++i;
            }
        } else if (c == '+' || c == '-') {
            exponentNegative = c == '-';
            ++i;
        } else {
            return {0.0, ERR_INVALID_REAL};
        }
        if (i == length) return {0.0, ERR_INVALID_REAL};
        for (; i < length; ++i) {
            if (!isDecimalDigit(text[i])) return {0.0, ERR_INVALID_REAL};
            exponent = exponent * 10 + (text[i] - '0');
            if (exponent > EXPONENT_BOUND) exponent = EXPONENT_BOUND;
        }
        if (exponentNegative) exponent = -exponent;
        hasExponent = true;
    }

    // No significant digit: +0.0 whatever the sign and the exponent.
    if (digitCount == 0) return {0.0, 0};

    long totalExponent = static_cast<long>(exponent) + scale;
    if (!hasExponent) totalExponent -= scaleFactor;
    if (!point) totalExponent -= impliedDecimals;
    // Decimal exponent of the leading digit kept.
    const long leading = totalExponent + digitCount - 1;
    if (leading > 400) return {0.0, ERR_REAL_OVERFLOW};
    double magnitude = 0.0;
    if (leading >= -400) {
        // The digits kept as "DDDDe-N": converted with correct rounding.
        char canonical[MAX_REAL_DIGITS + 8];
        int n = 0;
        for (int k = 0; k < digitCount; ++k) canonical[n++] = digits[k];
        canonical[n++] = 'e';
        const auto written =
            std::to_chars(canonical + n, canonical + sizeof canonical - 1, totalExponent);
        *written.ptr = '\0';
        const auto parsed = std::from_chars(canonical, written.ptr, magnitude);
        if (parsed.ec == std::errc::result_out_of_range) {
            if (leading >= 308) return {0.0, ERR_REAL_OVERFLOW};
            // Subtle: the conversion refuses results that round to zero; strtod
            // gives the correctly rounded subnormal or zero for them.
            magnitude = std::strtod(canonical, nullptr);
        }
    }
    return {negative ? -magnitude : magnitude, 0};
}

}  // namespace peltovar
