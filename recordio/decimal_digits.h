// The one digit generator: a double's decimal digits for output editing, fast cases first.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace peltovar {

inline constexpr int SIGNIFICANT_DIGITS = 16;

// The ways the digit generator may take: its fast cases first, with the
// general conversion (the double's exact decimal expansion) where they do not
// reach, which is what editing uses; or the general conversion alone, the
// reference that tests hold the fast cases against.
enum class DigitRoute : std::uint8_t { fast, general };

// A double rounded to at most 16 significant digits, a tie going up on the
// exact value of the double; trailing zeros dropped. |x| = 0.D1D2... * 10^exponent.
// Zero (and minus zero) gives the digits "0", exponent 0, not negative.
// Infinities and NaN have no such form: they give the digits "0" (with the
// sign of an infinity); the editors show them as text.
struct DecimalDigits {
    bool negative = false;
    int exponent = 0;
    int count = 0;         // 1 to 16
    char digits[17] = {};  // '0'..'9', count of them (not terminated)
    bool fastCase = false;  // the generator's fast case gave them, not the general conversion
};
DecimalDigits toDecimalDigits(double x, DigitRoute route = DigitRoute::fast);

template <typename T, std::size_t N>
constexpr std::array<T, N> powersOf(T base) {
    std::array<T, N> powers{};
    T p = 1;
    for (auto& entry : powers) {
        entry = p;
        p *= base;
    }
    return powers;
}
inline constexpr std::array<std::uint64_t, 20> POWERS_OF_TEN = powersOf<std::uint64_t, 20>(10);

enum class DigitKind : std::uint8_t { finite, infinity, nan };

// A double's digits rounded as a request asks, which the layouts take: |x|
// rounded = n * 10^exponent10, n below 10^16 or, after rounding up through
// nines, a power of ten; n = 0 when it rounds to zero. A value that is not
// finite keeps only its kind and the sign of an infinity. `fastCase`: a fast
// case gave the digits, not the general conversion.
struct RoundedDigits {
    std::uint64_t n = 0;
    std::int64_t exponent10 = 0;
    bool negative = false;
    DigitKind kind = DigitKind::finite;
    bool fastCase = false;
};

// What a field asks for: the digits down to `count` places after the point
// (F editing), or `count` significant digits (E editing and the 16-digit
// form itself).
struct DigitRequest {
    bool places = false;
    std::int64_t count = SIGNIFICANT_DIGITS;
};
inline constexpr DigitRequest SIXTEEN_DIGITS{false, SIGNIFICANT_DIGITS};

// The digits a request asks for from the 16-digit form: by the 128-bit case
// (magnitudes from about 1e-17 to 2^64) and, where it does not reach or the
// route says so, the general conversion. Out of line.
RoundedDigits digitsFromSixteen(double x, DigitRequest request, DigitRoute route);

// The first branch of the digit generator: the field's fast case, for 0 to 3
// places (the report's F fields): |x| * 10^r = mantissa * 5^r / 2^shift for
// a shift from 32 to 63, so below 2^28. Its integer part rounded half up on
// the exact value gives the digits, except when the 16-digit rounding, which
// comes first, makes a tie that the exact value just misses:
// 0.12499999999999999 is 0.1250000000000000, so F6.2 shows .13. That needs a
// fraction below one half by at most half a unit of the 16th digit,
// 0.5 * 10^(e + r - 16) with e + r at most 9 here, which is less than 2^-20:
// a fraction that close is left to the 16-digit form. False, with `out` left
// alone, when the fast case does not apply.
[[gnu::always_inline]] inline bool fieldFastCase(double x, DigitRequest request, DigitRoute route,
                                                 RoundedDigits& out) {
    __extension__ typedef unsigned __int128 Uint128;
    constexpr std::uint32_t PLACES = 4;
    constexpr std::uint32_t MIN_SHIFT = 32;
    static constexpr std::array<std::uint64_t, PLACES> FIVES = powersOf<std::uint64_t, PLACES>(5);
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const auto r = static_cast<std::uint32_t>(request.count);
    // Zeros, subnormals, infinities and NaN all give a shift far outside 32 to 63.
    const std::uint32_t shift = 1075 - static_cast<std::uint32_t>((bits >> 52) & 0x7FF) - r;
    if (route != DigitRoute::fast || !request.places ||
        static_cast<std::uint64_t>(request.count) >= PLACES ||
        shift - MIN_SHIFT >= 64 - MIN_SHIFT) [[unlikely]] {
        return false;
    }
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    // mantissa * 5^r * 2^(64 - shift), below 2^(53 + 7 + 32): the high half is
    // the integer part, the low half the bits after the point, from the top
    // bit down (a half is 2^63).
    const Uint128 product = Uint128{mantissa} * (FIVES[r] << (64 - shift));
    const auto fraction = static_cast<std::uint64_t>(product);
    constexpr std::uint64_t JUST_BELOW_HALF = (std::uint64_t{1} << 19) - 1;  // top 20 bits
    if (fraction >> 44 == JUST_BELOW_HALF) [[unlikely]]
        return false;
    out.n = static_cast<std::uint64_t>(product >> 64) + (fraction >> 63);
    out.exponent10 = -request.count;
    out.negative = (bits >> 63) != 0;
    out.fastCase = true;
    return true;
}

// The one digit generator: the digits a request asks for, by the field's fast
// case for F fields of few places, else from the 16-digit form.
inline RoundedDigits generateDigits(double x, DigitRequest request, DigitRoute route) {
    RoundedDigits out;
    if (fieldFastCase(x, request, route, out)) return out;
    return digitsFromSixteen(x, request, route);
}

}  // namespace peltovar
