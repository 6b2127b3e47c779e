// The digit generator's 128-bit case and general conversion, and the 16-digit form.
#include "recordio/decimal_digits.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

namespace peltovar {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr std::uint64_t TEN_TO_15 = POWERS_OF_TEN[15];
constexpr std::uint64_t TEN_TO_16 = POWERS_OF_TEN[16];

// The 128-bit case multiplies the 53-bit mantissa by 5^s, s up to this; 5^32
// is below 2^75, so the product stays below 2^128.
constexpr int FAST_MAX_POWER = 32;
constexpr std::array<Uint128, FAST_MAX_POWER + 1> POWERS_OF_FIVE =
    powersOf<Uint128, FAST_MAX_POWER + 1>(5);

// floor(log10(2^e)), exact for |e| <= 2620.
constexpr int floorLog10Pow2(int e) { return (e * 315653) >> 20; }

// A double rounded to 16 significant digits as an integer: |x| is about
// n * 10^(exponent - 16) with 10^15 <= n < 10^16.
struct SixteenDigits {
    std::uint64_t n = 0;
    int exponent = 0;
    bool negative = false;
};

// Half a unit of the last of t digits kept of the 16 (t = 0 to 15), 5 *
// 10^(15 - t): added to the 16-digit n, it carries into the kept digits
// exactly when the first digit dropped is 5 or more.
constexpr std::uint64_t halfUnitAfter(std::int64_t t) {
    return 5 * POWERS_OF_TEN[static_cast<std::size_t>(SIGNIFICANT_DIGITS - 1 - t)];
}

// The 16-digit form rounded once more, by its first digit dropped, to what
// the request asks for.
RoundedDigits rounded(const SixteenDigits& s, DigitRequest request, bool fastCase) {
    RoundedDigits out;
    out.negative = s.negative;
    out.fastCase = fastCase;
    const std::int64_t t = request.places ? s.exponent + request.count : request.count;
    if (t >= SIGNIFICANT_DIGITS) {
        out.n = s.n;
        out.exponent10 = s.exponent - SIGNIFICANT_DIGITS;
    } else if (t < 0) {
        // Less than a tenth of a unit in the last place: zero.
        out.exponent10 = -request.count;
    } else {
        const auto dropped = static_cast<std::size_t>(SIGNIFICANT_DIGITS - t);
        out.n = (s.n + halfUnitAfter(t)) / POWERS_OF_TEN[dropped];
        out.exponent10 = s.exponent - t;
    }
    return out;
}

// The 128-bit case of the 16 digits: for magnitudes from about 1e-17 to
// 2^64, exact; false, with `out` left alone, for any other value.
inline bool sixteenDigitsFast(std::uint64_t bits, SixteenDigits& out) {
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return false;  // zero, subnormal, infinity or NaN
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int q = biased - 1075;  // |x| = mantissa * 2^q, 2^52 <= mantissa < 2^53
    // 2^(q+52) <= |x| < 2^(q+53), so 10^(e0-1) <= |x| < 10^(e0+1).
    const int e0 = floorLog10Pow2(q + 52) + 1;
    const int s = SIGNIFICANT_DIGITS - e0;
    // n = floor(|x| * 10^s) lies in [10^15, 10^17); `up` tells whether the
    // fraction cut off is at least one half.
    std::uint64_t n = 0;
    bool up = false;
    if (s >= 0 && s <= FAST_MAX_POWER) {
        // |x| * 10^s = mantissa * 5^s * 2^(q+s)
        const Uint128 product = Uint128{mantissa} * POWERS_OF_FIVE[static_cast<std::size_t>(s)];
        const int shift = -(q + s);
        if (shift > 0 && shift < 128) {
            // The bit below the cut is the half: up when it is set.
            const auto withHalf = static_cast<std::uint64_t>(product >> (shift - 1));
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
        const std::uint64_t whole = mantissa << q;
        const std::uint64_t divisor = POWERS_OF_TEN[static_cast<std::size_t>(-s)];
        n = whole / divisor;
        up = 2 * (whole % divisor) >= divisor;
    } else {
        return false;  // below about 1e-17 or above 2^64
    }
    // 17 digits: the 17th alone decides, since what lies below it is less
    // than a tenth of a unit.
    const bool seventeen = n >= TEN_TO_16;
    const std::uint64_t tenth = n / 10;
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

// The general conversion: every double's decimal expansion is finite, with at
// most 767 significant digits; it is expanded exactly and rounded.
[[gnu::noinline]] RoundedDigits generalDigits(double x, DigitRequest request) {
    RoundedDigits out;
    if (std::isnan(x)) {
        out.kind = DigitKind::nan;
        return out;
    }
    if (std::isinf(x)) {
        out.kind = DigitKind::infinity;
        out.negative = std::signbit(x);
        return out;
    }
    if (x == 0.0) {
        // Minus zero converts like zero.
        out.exponent10 = request.places ? -request.count : 0;
        return out;
    }
    constexpr int PRECISION = 770;  // digits after the first: all of them
    char buffer[800];
    const std::to_chars_result converted = std::to_chars(
        buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific, PRECISION);
    // buffer: D1 "." D2 ... D771 "e" sign exponent
    const char* exponentText = buffer + 2 + PRECISION + 1;
    if (*exponentText == '+') ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, converted.ptr, exponent);
    SixteenDigits s;
    s.n = static_cast<std::uint64_t>(buffer[0] - '0');
    for (int i = 2; i <= SIGNIFICANT_DIGITS; ++i) {
        s.n = s.n * 10 + static_cast<std::uint64_t>(buffer[i] - '0');
    }
    // Half a unit of the 16th digit added and the rest cut: up exactly when
    // the 17th digit of the exact expansion is 5 or more.
    s.exponent = exponent + 1;
    if (buffer[SIGNIFICANT_DIGITS + 1] >= '5' && ++s.n == TEN_TO_16) {
        s.n = TEN_TO_15;
        ++s.exponent;
    }
    s.negative = std::signbit(x);
    return rounded(s, request, false);
}

}  // namespace

RoundedDigits digitsFromSixteen(double x, DigitRequest request, DigitRoute route) {
    SixteenDigits s;
    if (route == DigitRoute::fast && sixteenDigitsFast(std::bit_cast<std::uint64_t>(x), s)) {
        return rounded(s, request, true);
    }
    return generalDigits(x, request);
}

DecimalDigits toDecimalDigits(double x, DigitRoute route) {
    const RoundedDigits sixteen = generateDigits(x, SIXTEEN_DIGITS, route);
    DecimalDigits result;
    result.negative = sixteen.negative;
    result.fastCase = sixteen.fastCase;
    if (sixteen.n == 0) {
        result.negative = sixteen.kind == DigitKind::infinity && sixteen.negative;
        result.digits[0] = '0';
        result.count = 1;
        return result;
    }
    std::uint64_t n = sixteen.n;
    for (int i = SIGNIFICANT_DIGITS - 1; i >= 0; --i) {
        result.digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int count = SIGNIFICANT_DIGITS;
    while (result.digits[count - 1] == '0') --count;
    result.count = count;
    result.exponent = static_cast<int>(sixteen.exponent10) + SIGNIFICANT_DIGITS;
    return result;
}

}  // namespace peltovar
