// Output editing: the 16-digit decimal conversion, I, F, E, D, G, L and Z fields
// and list-directed values.
#include "recordio/edit_output.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace peltovar;

namespace {

// Table rows give doubles by their bits where the exact neighbour matters: 0x3FD3333333333333 and
// 0x3FD3333333333334 both have to come out as the single digit 3, and a short decimal literal
// would hide which of the two is meant.
double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// INF is a value under test and also the direction handed to std::nextafter when a test steps
// upwards.
const double INF = std::numeric_limits<double>::infinity();
const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// The field between markers, blanks and asterisks as they appear in the record.
std::string shown(const EditedField& field, std::int64_t w) {
    // A field of asterisks has no characters of its own, so the caller's w supplies the count. For
    // w = 3 the result is [***], and such a field must report no leading blanks.
    if (field.asterisks()) {
        EXPECT_EQ(field.leadingBlanks, 0);
        return "[" + std::string(static_cast<std::size_t>(w), '*') + "]";
    }
    // Blanks and characters together have to fill the field exactly: -99 in three columns is 0 +
    // 3, and 42 in four columns with a plus sign is 1 + 3.
    EXPECT_EQ(field.leadingBlanks + field.length, w) << "field not w wide";
    EXPECT_LE(field.length, FIELD_SCRATCH_SIZE);
    // The text is taken by its length, because the characters end where the scratch area ends and
    // no terminator follows them. The blanks exist only as a count and are made up here.
    return "[" + std::string(static_cast<std::size_t>(field.leadingBlanks), ' ') +
           std::string(field.text, static_cast<std::size_t>(field.length)) + "]";
}

// The digits are read by count and not as a C string; the tests fill the array with memcpy and
// never put a terminator after it.
std::string digitText(const DecimalDigits& d) { return std::string(d.digits, d.count); }

// The decimal point stands before the first digit, so 12 (digits 12, exponent 2) reads +0.12e2 in
// a failure message.
std::string describe(const DecimalDigits& d) {
    return std::string(d.negative ? "-" : "+") + "0." + digitText(d) + "e" + std::to_string(d.exponent);
}

// Only the first count characters take part, so whatever lies behind them in the array is ignored.
// The fastCase flag is left out on purpose of the comparison, since two routes that agree on the
// number still differ in it.
bool sameDigits(const DecimalDigits& a, const DecimalDigits& b) {
    return a.negative == b.negative && a.exponent == b.exponent && a.count == b.count &&
           std::memcmp(a.digits, b.digits, static_cast<std::size_t>(a.count)) == 0;
}

// ---------------------------------------------------------------------------
// Decimal conversion

struct DigitsCase {
    // The bit pattern of the double under test, turned into a value by fromBits.
    std::uint64_t bits;
    // At most sixteen significant digits with the trailing zeros cut, so 10,000,000 is just 1.
    // Zero keeps the one digit 0.
    const char* digits;
    // The power of ten for a point standing before the first digit: .25 has 0, 12 has 2, and 1e-7
    // has -6 because it is .1 x 10^-6.
    int exponent;
    // False for -0 as well: a zero carries no sign in the converted form.
    bool negative;
};

// Expected digits from the exact decimal value of each double.
const DigitsCase DIGITS_CASES[] = {
    {0x0000000000000000, "0", 0, false},                  // 0
    {0x8000000000000000, "0", 0, false},                  // -0
    {0x3FD0000000000000, "25", 0, false},                 // .25
    {0xBFE0000000000000, "5", 0, true},                   // -.5
    {0x4028000000000000, "12", 2, false},                 // 12
    {0x3FB999999999999A, "1", 0, false},                  // .1
    {0x3FD3333333333333, "3", 0, false},                  // .3 lies below .3, 17th digit 8
    {0x3FD3333333333334, "3", 0, false},                  // .1 + .2
    {0x3FD5555555555555, "3333333333333333", 0, false},   // 1/3
    {0x3FE5555555555555, "6666666666666666", 0, false},   // 2/3: 17th digit 2
    {0x4005666666666666, "2675", 1, false},               // 2.675, slightly below
    {0x400EB851E0000000, "3839999914169312", 1, false},   // 3.8399999141693115
    // Exact ties at the 17th digit go up, odd or even.
    {0x43118B54F22AEB02, "1234567890123457", 16, false},  // 1234567890123456.5
    {0x43118B54F22AEAFE, "1234567890123456", 16, false},  // 1234567890123455.5
    {0x43118B54F22AEB01, "1234567890123456", 16, false},  // 1234567890123456.25
    {0x430C6BF526340004, "1000000000000001", 16, false},  // 1000000000000000.5
    {0x432FFFFFFFFFFFFF, "4503599627370496", 16, false},  // 4503599627370495.5
    // Rounding up through sixteen nines.
    {0x3E7AD7F29ABCAF48, "1", -6, false},                 // 1e-7, just below
    {0x3C9CD2B297D889BC, "1", -15, false},                // 1e-16, just below
    {0x01DAC9A7B3B7302F, "1", -298, false},               // 1e-299, just below
    {0x3DA5FD7FE1796495, "9999999999999999", -11, false}, // 1e-11: 17th digit 4
    {0x3BC79CA10C924223, "9999999999999999", -20, false}, // 1e-20
    {0x3F1A36E2EB1C432C, "9999999999999999", -4, false},
    {0x4341C37937E07FFF, "9999999999999998", 16, false},
    {0x4341C37937E08000, "1", 17, false},                 // 1e16
    {0x416312D000000000, "1", 8, false},                  // 10,000,000
    {0x44B52D02C7E14AF6, "9999999999999999", 23, false},  // 1e23
    {0x4480F0CF064DD592, "1", 23, false},                 // 1e22
    {0x437B69B4BA630F35, "1234567890123457", 18, false},
    {0x43EFFFFFFFFFFFFF, "1844674407370955", 20, false},  // largest below 2^64
    {0x43F0000000000000, "1844674407370955", 20, false},  // 2^64
    {0x3C670EF54646D497, "1", -16, false},                // 1e-17
    {0x3C570EF54646D497, "5", -17, false},                // 5e-18
    {0x3EE4F8B588E368F1, "1", -4, false},                 // 1e-5
    // Extremes.
    {0x7FEFFFFFFFFFFFFF, "1797693134862316", 309, false}, // largest double
    {0xFFEFFFFFFFFFFFFF, "1797693134862316", 309, true},
    {0x0010000000000000, "2225073858507201", -307, false},// smallest normal
    {0x000FFFFFFFFFFFFF, "2225073858507201", -307, false},// largest subnormal
    {0x0000000000000001, "4940656458412465", -323, false},// smallest subnormal
};

// Each row goes through the conversion twice, once by the route it picks for itself and once by
// the general one. Both must give the table's digits, so a row inside the fast range checks the
// two routes separately.
TEST(DecimalDigits, ExactValueRoundedToSixteenDigits) {
    for (const DigitsCase& c : DIGITS_CASES) {
        double x = fromBits(c.bits);
        // Only the four members that sameDigits looks at are filled in.
        DecimalDigits expected;
        expected.negative = c.negative;
        expected.exponent = c.exponent;
        expected.count = static_cast<int>(std::strlen(c.digits));
        std::memcpy(expected.digits, c.digits, static_cast<std::size_t>(expected.count));
        DecimalDigits got = toDecimalDigits(x);
        EXPECT_TRUE(sameDigits(got, expected))
            << std::hex << c.bits << ": got " << describe(got) << ", expected " << describe(expected);
        // Naming the route keeps the fast case out, even for a double that it would take.
        DecimalDigits exact = toDecimalDigits(x, DigitRoute::general);
        EXPECT_TRUE(sameDigits(exact, expected))
            << std::hex << c.bits << ": general conversion gave " << describe(exact);
    }
}

// The definition itself, on an exact expansion from the C library: add half a
// unit of the 16th digit (a 5 in the 17th place) and cut the rest.
DecimalDigits referenceDigits(double x) {
    // One digit before the point and 770 after it are more than the 767 significant digits a
    // double can have, so the C library prints the exact value and rounds nothing. With point,
    // exponent and terminator the text stays below 800 characters.
    char text[800];
    std::snprintf(text, sizeof text, "%.770e", std::fabs(x));
    // text[0] is the first digit and text[1] the point, so the other sixteen digits start at
    // text[2]. For 1234567890123456.5 this gives 12345678901234565.
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 16);  // D1..D17
    // The library puts the point after the first digit and DecimalDigits before it, hence the
    // added one: 12 prints as 1.2...e+01 and has exponent 2.
    int exponent = std::atoi(std::strchr(text, 'e') + 1) + 1;
    // The half unit starts as a carry into index 16, the 17th digit, and runs left while it lasts.
    // In 12345678901234565 the last 5 becomes 0 with carry 1, the 6 becomes 7, and the loop ends.
    int carry = 5;
    for (int i = 16; i >= 0 && carry != 0; --i) {
        int sum = (digits[i] - '0') + carry;
        digits[i] = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    // A carry out of the first digit means that every digit was a nine on the way and is now zero.
    // The double for 1e-7 starts 9999999999999999 5 with exponent -7; it becomes a 1 followed by
    // zeros, and the exponent rises to -6.
    if (carry != 0) {
        digits = "1" + digits;
        ++exponent;
    }
    // Cuts the 17th place, which has done its work in the carry, and also the extra zero that a
    // prepended 1 leaves behind.
    digits.resize(16);
    // Trailing zeros go because sameDigits compares the counts, and the converted digits come
    // without them.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    DecimalDigits result;
    result.negative = std::signbit(x);
    result.exponent = exponent;
    result.count = static_cast<int>(digits.size());
    std::memcpy(result.digits, digits.data(), digits.size());
    return result;
}

TEST(DecimalDigits, GeneralConversionAgreesWithLibraryExpansion) {
    // The seed is fixed and the generator's sequence is laid down by the standard, so a failure
    // comes back on the next run with the same double.
    std::mt19937_64 random(20240517);
    for (int i = 0; i < 20000; ++i) {
        double x = fromBits(random());
        // Infinities and NaNs print without an 'e', so referenceDigits would search for one in
        // vain. Zero prints as 0.0...e+00 and would get exponent 1 there, where the converted form
        // has 0.
        if (!std::isfinite(x) || x == 0.0) {
            continue;
        }
        DecimalDigits exact = toDecimalDigits(x, DigitRoute::general);
        DecimalDigits reference = referenceDigits(x);
        // The first mismatch ends the test, which keeps a broken conversion from printing
        // thousands of lines.
        ASSERT_TRUE(sameDigits(exact, reference))
            << std::hexfloat << x << ": " << describe(exact) << " vs " << describe(reference);
    }
}

// Comparisons of the two routes skip doubles for which the fast case is not taken, so they would
// pass if it were never taken. This test pins down magnitudes where it has to be used and others
// where it must not be.
TEST(DecimalDigits, FastCaseCoversCommonMagnitudes) {
    // 1.8e19 still lies below 2^64, about 1.845e19, while the 2e19 in the list of outside values
    // lies above it.
    const double inside[] = {1e-16, 1e-10, 0.001, 0.25, 1.0, 3.84, 12.0, 1e7, 1e15, 1e16, 1e19, 1.8e19};
    for (double x : inside) {
        EXPECT_TRUE(toDecimalDigits(x).fastCase) << x;
        EXPECT_TRUE(toDecimalDigits(-x).fastCase) << -x;
    }
    // Zero, the extremes and the values that are not finite have to be left to the other ways
    // through the conversion.
    const double outside[] = {0.0, 1e-300, 1e300, 2e19, fromBits(1), INF, NOT_A_NUMBER};
    for (double x : outside) {
        EXPECT_FALSE(toDecimalDigits(x).fastCase) << x;
    }
}

// Compares the fast case with the general conversion on `count` doubles: random bit patterns in and around
// the fast path's range, exact ties at the 17th digit, the doubles next to
// them, and the doubles around every power of ten and every 99...95 x 10^k.
// Returns the number of doubles the fast case took.
std::int64_t compareFastWithExact(std::int64_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::int64_t fastTaken = 0;
    // Returns false only for a real disagreement. A double that the fast case declines counts as
    // agreement but does not raise fastTaken, which is why the caller has to look at the returned
    // number as well.
    auto check = [&](double x) {
        DecimalDigits fast = toDecimalDigits(x);
        if (!fast.fastCase) {
            return true;
        }
        ++fastTaken;
        DecimalDigits exact = toDecimalDigits(x, DigitRoute::general);
        if (sameDigits(fast, exact)) {
            return true;
        }
        ADD_FAILURE() << std::hexfloat << x << " (" << std::hex << std::bit_cast<std::uint64_t>(x)
                      << "): fast case " << describe(fast) << ", general " << describe(exact);
        return false;
    };
    // Tests x and three doubles on each side of it. One step moves towards zero and the other
    // towards infinity, which makes them neighbours below and above only for positive x; the
    // callers pass no other.
    auto checkAround = [&](double x) {
        bool ok = check(x);
        double below = x;
        double above = x;
        for (int i = 0; i < 3; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, INF);
            // check stands before ok in the expression so that it runs even after an earlier
            // failure. The other way round, && would skip the remaining neighbours.
            ok = check(below) && ok;
            ok = check(above) && ok;
        }
        return ok;
    };
    // The results are not used in this loop, since check has already recorded each failure and
    // there are only 82 starting points.
    for (int k = -20; k <= 20; ++k) {
        char text[40];
        // strtod reads the text to the double nearest 10^k, without the rounding that repeated
        // multiplication by ten could add.
        std::snprintf(text, sizeof text, "1e%d", k);
        checkAround(std::strtod(text, nullptr));
        // Sixteen nines and a 5, scaled to lie just under 10^k: the 17th digit is the one that
        // decides whether sixteen nines stay or roll over into a 1 with a higher exponent. For k =
        // 0 the text is 99999999999999995e-17.
        std::snprintf(text, sizeof text, "99999999999999995e%d", k - 17);
        checkAround(std::strtod(text, nullptr));
    }
    // Biased exponents 950 to 1087 span the fast case's range and a margin.
    std::uniform_int_distribution<std::uint64_t> biasedExponent(950, 1087);
    // n has sixteen digits and stays below 2^52, where neighbouring doubles are at most one half
    // apart. So n + 0.5 is held exactly and is a true tie; a larger n would lose its half.
    std::uniform_int_distribution<std::uint64_t> tieBase(1'000'000'000'000'000ULL,
                                                         (std::uint64_t{1} << 52) - 1);
    // Out of every four rounds two take exponents near the fast range, one takes arbitrary bits
    // and one takes a tie.
    for (std::int64_t i = 0; i < count; ++i) {
        bool ok = true;
        switch (i % 4) {
            case 0:
            case 1: {
                // Keeps the 52 mantissa bits; sign and exponent are drawn separately and put in
                // above them.
                std::uint64_t mantissa = random() & ((std::uint64_t{1} << 52) - 1);
                std::uint64_t sign = random() & 1;
                ok = check(fromBits(sign << 63 | biasedExponent(random) << 52 | mantissa));
                break;
            }
            case 2:
                // Arbitrary bits mostly fall outside the fast range, and NaNs and infinities can
                // be among them. check lets those pass, so this case shows chiefly that the flag
                // is right about what was taken.
                ok = check(fromBits(random()));
                break;
            default: {
                // n + 0.5 with 16-digit n: the exact tie, which must round up.
                std::uint64_t n = tieBase(random);
                double x = static_cast<double>(n) + 0.5;
                DecimalDigits d = toDecimalDigits(x);
                std::uint64_t up = n + 1;
                // Follows the rule that the digits end without zeros: for n = 1000000000000009, n
                // + 1 is 1000000000000010 and the expected text is 100000000000001. The loop ends
                // because n + 1 is never zero.
                while (up % 10 == 0) {
                    up /= 10;
                }
                char expected[20];
                int length = std::snprintf(expected, sizeof expected, "%llu",
                                           static_cast<unsigned long long>(up));
                // The tie is held against plain integer arithmetic and not against the general
                // route, so an error common to both routes would still show. The exponent is not
                // looked at here; checkAround compares it afterwards.
                if (!d.fastCase || d.count != length ||
                    std::memcmp(d.digits, expected, static_cast<std::size_t>(length)) != 0) {
                    ADD_FAILURE() << "tie " << n << ".5 gave " << describe(d);
                    ok = false;
                }
                // The call stands first so that the neighbours of the tie are tested even if the
                // tie itself has failed.
                ok = checkAround(x) && ok;
                break;
            }
        }
        // Stops the run at the first bad double, after check or the tie comparison has reported
        // the details.
        if (!ok) {
            ADD_FAILURE() << "stopped after the first disagreement (double " << i << ")";
            break;
        }
    }
    return fastTaken;
}

// The digits fuzz target (tests/fuzz) goes on over arbitrary doubles.
TEST(DecimalDigits, FastCaseAgreesWithGeneralConversion) {
    const std::int64_t count = 2'000'000;
    std::int64_t fastTaken = compareFastWithExact(count, 77);
    // Guards against a run that compares next to nothing. fastTaken counts doubles and not rounds:
    // a tie round alone checks seven, so the number can be larger than count.
    EXPECT_GT(fastTaken, count / 2);
}

// ---------------------------------------------------------------------------
// I editing

struct IntegerCase {
    std::int32_t value;
    std::int32_t w;
    // The least number of digits, filled up with zeros: 5 with m = 2 is 05. With m = 0 a value of
    // zero has no digits at all and the field is blank.
    std::int32_t m;
    // Asks for a plus before values that are not negative, and that plus takes a column: 42 fits
    // two columns without it and gives asterisks with it.
    bool plusSigns;
    const char* expected;
};

// For a trace take -7 with w = 5 and m = 3: the digit 7 is filled up to 007, the minus makes four
// characters, and one blank is left over. -5 with w = 3 and m = 3 needs four characters and gives
// asterisks.
TEST(EditInteger, Fields) {
    const IntegerCase cases[] = {
        {1000, 3, 1, false, "[***]"},
        {-99, 3, 1, false, "[-99]"},
        {-100, 3, 1, false, "[***]"},
        {5, 2, 2, false, "[05]"},
        {1997, 4, 4, false, "[1997]"},
        {0, 5, 1, false, "[    0]"},
        {0, 5, 0, false, "[     ]"},
        {0, 5, 0, true, "[     ]"},       // no digits, so no plus either
        {0, 5, 1, true, "[   +0]"},
        {0, 5, 2, false, "[   00]"},
        {7, 5, 0, false, "[    7]"},
        {-7, 5, 3, false, "[ -007]"},
        {-5, 3, 3, false, "[***]"},
        {42, 4, 1, true, "[ +42]"},
        {42, 2, 1, true, "[**]"},
        {INT32_MIN, 11, 1, false, "[-2147483648]"},
        {INT32_MIN, 10, 1, false, "[**********]"},
        {INT32_MAX, 11, 1, true, "[+2147483647]"},
        {1, 1, 1, false, "[1]"},
        // Each count of digits, just fitting and one column short.
        {0, 1, 1, false, "[0]"},
        {9, 1, 1, false, "[9]"},
        {10, 1, 1, false, "[*]"},
        {10, 2, 1, false, "[10]"},
        {99, 2, 1, false, "[99]"},
        {100, 2, 1, false, "[**]"},
        {100, 3, 1, false, "[100]"},
        {999, 3, 1, false, "[999]"},
        {999, 3, 1, true, "[***]"},
        {999, 4, 1, true, "[+999]"},
        {1000, 4, 1, false, "[1000]"},
        {9999, 4, 1, false, "[9999]"},
        {9999, 3, 1, false, "[***]"},
        {9999, 5, 1, true, "[+9999]"},
        {10000, 4, 1, false, "[****]"},
        {10000, 5, 1, false, "[10000]"},
        {10000, 6, 1, true, "[+10000]"},
    };
    // One area serves all rows. The editors are handed its end and place the characters in front
    // of that, so a field's text is good only until the next edit.
    char scratch[FIELD_SCRATCH_SIZE];
    for (const IntegerCase& c : cases) {
        // shown copies the characters into a string of its own at once, before the next row writes
        // over the scratch area.
        EXPECT_EQ(shown(editInteger(c.value, c.w, c.m, c.plusSigns, std::end(scratch)), c.w), c.expected)
            << "I" << c.w << "." << c.m << " of " << c.value << (c.plusSigns ? " with SP" : "");
    }
}

TEST(EditInteger, WideFieldsAndTheScratchArea) {
    char scratch[FIELD_SCRATCH_SIZE];
    // The width may be far larger than the scratch area, because blanks are counted and not
    // written: 100000 - 3 = 99997.
    EditedField wide = editInteger(-12, 100000, 1, false, std::end(scratch));
    EXPECT_EQ(wide.leadingBlanks, 99997);
    EXPECT_EQ(std::string(wide.text, wide.length), "-12");

    // 260 characters are the most a field may hold. Exactly that many digits fit, and 300 - 260
    // columns remain as blanks.
    EditedField full = editInteger(5, 300, 260, false, std::end(scratch));
    ASSERT_FALSE(full.asterisks());
    EXPECT_EQ(full.leadingBlanks, 40);
    EXPECT_EQ(std::string(full.text, full.length), std::string(259, '0') + "5");

    EXPECT_TRUE(editInteger(-5, 300, 260, false, std::end(scratch)).asterisks());  // 261 characters
    // The width would allow 300 digits, but the limit of 260 characters applies as well and gives
    // asterisks.
    EXPECT_TRUE(editInteger(5, 300, 300, false, std::end(scratch)).asterisks());
}

// Iw.m by the plain steps, on the decimal text of the value.
std::string referenceInteger(std::int32_t value, int w, int m, bool plusSigns) {
    // Zero starts with no digits, so it is m alone that brings them: m = 1 makes 0, m = 2 makes
    // 00, and m = 0 leaves nothing.
    std::string digits = value == 0 ? "" : std::to_string(value);
    // The minus is taken off the text and the value is never negated, since INT32_MIN has no
    // positive counterpart in 32 bits.
    if (value < 0) {
        digits.erase(0, 1);
    }
    // The size is compared as a signed int because the sweep also passes m = -1, which as an
    // unsigned number would be huge and ask for an endless row of zeros.
    if (static_cast<int>(digits.size()) < m) {
        digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    }
    // A plus needs a digit to stand before, so a zero with m = 0 stays blank even when plus signs
    // are on.
    std::string text = (value < 0 ? "-" : (plusSigns && !digits.empty() ? "+" : "")) + digits;
    // Two limits lead to asterisks, the width of the field and the 260 characters of the longest
    // text.
    if (static_cast<int>(text.size()) > w || text.size() > 260) {
        return "[" + std::string(static_cast<std::size_t>(w), '*') + "]";
    }
    return "[" + std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text + "]";
}

// Integers of every digit count and sign, the edges of each count and of the
// 32-bit range among them.
std::vector<std::int32_t> integerSamples() {
    // INT32_MIN is listed by hand because the loop below negates values up to INT32_MAX only and
    // so stops one short of it.
    std::vector<std::int32_t> values = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
    std::int64_t power = 1;
    for (int digits = 1; digits <= 10; ++digits) {
        // For each power of ten these are the last value with fewer digits, the first with that
        // many, its neighbour, one in between and the last before the next power. For 100 they are
        // 99, 100, 101, 200 and 999. Some small values turn up twice, which does no harm.
        for (std::int64_t v : {power - 1, power, power + 1, 2 * power, 10 * power - 1}) {
            // The arithmetic is in 64 bits, since 10 * power - 1 reaches 9999999999 in the last
            // round. What does not fit 32 bits is dropped here.
            if (v <= INT32_MAX) {
                values.push_back(static_cast<std::int32_t>(v));
                values.push_back(static_cast<std::int32_t>(-v));
            }
        }
        power *= 10;
    }
    std::mt19937_64 random(31);
    for (int i = 0; i < 300; ++i) {
        // The limit runs from 2 to 2^31, with each bit length equally likely, so short numbers
        // come up as often as long ones. v stays below 2^31, and so both v and -v fit.
        std::uint64_t limit = std::uint64_t{1} << (1 + random() % 31);
        std::int64_t v = static_cast<std::int64_t>(random() % limit);
        values.push_back(static_cast<std::int32_t>((random() & 1) != 0 ? -v : v));
    }
    return values;
}

TEST(EditInteger, AgreesWithPlainStepsOnManyFields) {
    char scratch[FIELD_SCRATCH_SIZE];
    for (std::int32_t value : integerSamples()) {
        // The longest value, -2147483648, takes eleven columns, so widths 0 to 12 show each value
        // both too long for its field and with room to spare, as far as m allows.
        for (int w = 0; w <= 12; ++w) {
            // -1 stands for a count below zero, which must act like 0. Values above 12 ask for
            // more digits than any of these widths can take.
            for (int m = -1; m <= 20; ++m) {
                for (bool plusSigns : {false, true}) {
                    std::string expected = referenceInteger(value, w, m, plusSigns);
                    std::string got = shown(editInteger(value, w, m, plusSigns, std::end(scratch)), w);
                    if (got != expected) {
                        ADD_FAILURE() << "I" << w << "." << m << (plusSigns ? " SP" : "") << " of "
                                      << value << ": got " << got << ", expected " << expected;
                        return;
                    }
                }
            }
        }
    }
}

// Declared here because the test below needs it; the definition stands with the F tests.
bool sameField(const EditedField& a, const EditedField& b);

// The usual field (Iw of 0 to 9999) is the integer editor's first branch;
// every value of it and its edges, in every narrow width, must give what the
// general editing gives.
TEST(EditInteger, TheUsualFieldAgreesWithTheGeneralEditing) {
    // Each editor gets its own area, as both fields are still needed when sameField compares them.
    char usualScratch[FIELD_SCRATCH_SIZE];
    char generalScratch[FIELD_SCRATCH_SIZE];
    // Goes one value past each end of the usual range, so -1 and 10000 show that the first branch
    // hands over where it should.
    for (std::int32_t value = -1; value <= 10000; ++value) {
        // Six columns are what +10000 needs, so each value is seen in fields that are too narrow
        // and in one that holds it.
        for (int w = 0; w <= 6; ++w) {
            for (bool plusSigns : {false, true}) {
                const EditedField usual = editInteger(value, w, 1, plusSigns, std::end(usualScratch));
                const EditedField general =
                    editIntegerOfAny(value, w, 1, plusSigns, std::end(generalScratch));
                if (!sameField(usual, general)) {
                    ADD_FAILURE() << "I" << w << (plusSigns ? " SP" : "") << " of " << value
                                  << ": got " << shown(usual, w) << ", general editing "
                                  << shown(general, w);
                    return;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// F editing

struct FixedCase {
    double value;
    std::int32_t w;
    std::int32_t d;
    // The value is edited as if multiplied by 10^scale: .25 with scale 2 and two decimals gives
    // 25.00, and 25 with scale -1 gives 2.50.
    std::int32_t scale;
    bool plusSigns;
    const char* expected;
};

// Rounding works on the sixteen-digit form. The double for 2.675 lies slightly below it, but at
// sixteen digits it is 2.675 exactly, so two decimals give 2.68; 9.995 becomes 9.994999999999999
// and gives 9.99. A value below one has no zero before the point unless the field would have no
// digit at all, and a value that rounds to zero loses its minus. An infinity is written Infinity
// if that fits, else Inf, else as asterisks.
TEST(EditFixed, Fields) {
    const FixedCase cases[] = {
        {0.25, 6, 3, 0, false, "[  .250]"},
        {0.5, 8, 2, 0, false, "[     .50]"},
        {0.0, 8, 2, 0, false, "[     .00]"},
        {-0.0, 8, 2, 0, false, "[     .00]"},
        {-0.004, 6, 2, 0, false, "[   .00]"},
        {-0.005, 6, 2, 0, false, "[  -.01]"},
        {0.999, 6, 2, 0, false, "[  1.00]"},
        {0.3, 3, 0, 0, false, "[ 0.]"},
        {0.5, 3, 0, 0, false, "[ 1.]"},
        {0.0, 3, 0, 0, false, "[ 0.]"},
        {2.675, 8, 2, 0, false, "[    2.68]"},
        {3.8399999141693115, 8, 2, 0, false, "[    3.84]"},
        {1000.0, 6, 2, 0, false, "[******]"},
        {-100.0, 6, 2, 0, false, "[******]"},
        {999.99, 6, 2, 0, false, "[999.99]"},
        {-99.99, 6, 2, 0, false, "[-99.99]"},
        {99.995, 6, 2, 0, false, "[100.00]"},  // the double lies just above 99.995
        {99.995, 5, 2, 0, false, "[*****]"},
        {-9.996, 5, 2, 0, false, "[*****]"},  // -10.00
        {-9.995, 5, 2, 0, false, "[-9.99]"},  // just below: 9.994999999999999
        {1e6, 10, 3, 0, false, "[**********]"},
        {999999.999, 10, 3, 0, false, "[999999.999]"},
        {-99999.9996, 10, 3, 0, false, "[**********]"},
        {1e5, 8, 2, 0, false, "[********]"},
        {99999.99, 8, 2, 0, false, "[99999.99]"},
        {-0.534, 6, 2, 0, false, "[  -.53]"},
        {12.0, 8, 2, 0, false, "[   12.00]"},
        {-1.7320508075688772, 10, 3, 0, false, "[    -1.732]"},
        {-0.0004, 10, 3, 0, false, "[      .000]"},
        // Four decimals.
        {0.12345, 8, 4, 0, false, "[   .1235]"},
        {-1.5, 8, 4, 0, false, "[ -1.5000]"},
        {12.0625, 9, 4, 0, false, "[  12.0625]"},
        {0.00005, 6, 4, 0, false, "[ .0001]"},
        {1234.5678, 10, 4, 0, true, "[+1234.5678]"},
        {1234.5678, 9, 4, 0, true, "[*********]"},
        {0.04, 4, 1, 0, false, "[  .0]"},
        {0.05, 4, 1, 0, false, "[  .1]"},
        {0.0049, 4, 1, 0, false, "[  .0]"},  // below a tenth of the last place
        {0.0099, 6, 2, 0, false, "[   .01]"},
        {9.96, 4, 1, 0, false, "[10.0]"},
        {9.96, 3, 1, 0, false, "[***]"},
        {1e-300, 12, 2, 0, false, "[         .00]"},
        {-1e-300, 12, 2, 0, false, "[         .00]"},
        {1e-5, 22, 20, 0, false, "[ .00001000000000000000]"},
        {0.1, 26, 25, 0, false, "[.1000000000000000000000000]"},
        {1.0 / 3.0, 20, 18, 0, false, "[ .333333333333333300]"},
        {1234567890123456.5, 20, 0, 0, false, "[   1234567890123457.]"},
        {1234567890123455.5, 20, 0, 0, false, "[   1234567890123456.]"},
        {1234567890123456.5, 25, 5, 0, false, "[   1234567890123457.00000]"},
        {1e22, 26, 1, 0, false, "[ 10000000000000000000000.0]"},
        // Plus signs.
        {0.25, 10, 3, 0, true, "[     +.250]"},
        {0.0, 6, 2, 0, true, "[  +.00]"},
        {-0.004, 6, 2, 0, true, "[  +.00]"},
        {-0.25, 6, 2, 0, true, "[  -.25]"},
        {99.99, 6, 2, 0, true, "[+99.99]"},
        {100.0, 6, 2, 0, true, "[******]"},
        // Scale factor.
        {0.25, 8, 2, 2, false, "[   25.00]"},
        {25.0, 8, 2, -1, false, "[    2.50]"},
        {0.25, 8, 2, -3, false, "[     .00]"},
        {0.25, 8, 2, -2, false, "[     .00]"},
        {0.5, 8, 2, -2, false, "[     .01]"},
        {-0.5, 8, 2, -2, false, "[    -.01]"},
        {0.0, 8, 2, 5, false, "[     .00]"},
        // Ties and near-ties: half up on the 16-digit form, which the exact
        // value of the double decides.
        {0.125, 6, 2, 0, false, "[   .13]"},                  // exactly a tie
        {-0.125, 6, 2, 0, false, "[  -.13]"},
        {0.12499999999999999, 6, 2, 0, false, "[   .13]"},    // .1250000000000000 at 16 digits
        {fromBits(0x3FBFFFFFFFFFFFFF), 6, 2, 0, false, "[   .13]"},  // the same double
        {0.1249999999999999, 6, 2, 0, false, "[   .12]"},     // .1249999999999999 at 16 digits
        {2.5, 3, 0, 0, false, "[ 3.]"},
        {1e15 + 0.5, 20, 0, 0, false, "[   1000000000000001.]"},
        {1.005, 6, 2, 0, false, "[  1.01]"},                  // 1.004999999999999893...
        {0.285, 6, 2, 0, false, "[   .29]"},
        {17.405, 8, 2, 0, false, "[   17.41]"},
        {-3.265, 6, 2, 0, false, "[ -3.27]"},
        {0.0625, 10, 3, 0, false, "[      .063]"},
        // Rounding up through nines.
        {9.9951, 6, 2, 0, false, "[ 10.00]"},
        {9.995, 6, 2, 0, false, "[  9.99]"},                  // 9.994999999999999218...
        {99.9999, 10, 3, 0, false, "[   100.000]"},
        {999.9995, 10, 3, 0, false, "[  1000.000]"},
        {-0.9999, 6, 3, 0, false, "[-1.000]"},
        {-0.9999, 5, 3, 0, false, "[*****]"},
        // Typical values of the report.
        {523.0, 10, 3, 0, false, "[   523.000]"},
        {-3.27, 6, 2, 0, false, "[ -3.27]"},
        {33580.93, 8, 2, 0, false, "[33580.93]"},
        {0.001, 5, 2, 0, false, "[  .00]"},
        {-0.0004, 6, 3, 0, false, "[  .000]"},
        {-0.0005, 6, 3, 0, false, "[ -.001]"},
        // Not finite.
        {INF, 10, 2, 0, false, "[  Infinity]"},
        {INF, 8, 2, 0, false, "[Infinity]"},
        {INF, 7, 2, 0, false, "[    Inf]"},
        {INF, 3, 0, 0, false, "[Inf]"},
        {INF, 2, 0, 0, false, "[**]"},
        {INF, 9, 2, 0, true, "[+Infinity]"},
        {INF, 8, 2, 0, true, "[    +Inf]"},
        {INF, 3, 0, 0, true, "[***]"},
        {-INF, 9, 2, 0, false, "[-Infinity]"},
        {-INF, 8, 2, 0, false, "[    -Inf]"},
        {-INF, 4, 0, 0, true, "[-Inf]"},
        {-INF, 3, 0, 0, false, "[***]"},
        {NOT_A_NUMBER, 8, 2, 0, false, "[     NaN]"},
        {NOT_A_NUMBER, 8, 2, 0, true, "[     NaN]"},
        {-NOT_A_NUMBER, 3, 2, 0, false, "[NaN]"},
        {NOT_A_NUMBER, 2, 2, 0, false, "[**]"},
    };
    char scratch[FIELD_SCRATCH_SIZE];
    for (const FixedCase& c : cases) {
        EXPECT_EQ(shown(editFixed(c.value, c.w, c.d, c.scale, c.plusSigns, std::end(scratch)), c.w),
                  c.expected)
            << c.scale << "PF" << c.w << "." << c.d << " of " << c.value
            << (c.plusSigns ? " with SP" : "");
    }
}

TEST(EditFixed, DigitsAndTheScratchArea) {
    char scratch[FIELD_SCRATCH_SIZE];
    // 259 digits fit; 260 digits do not, however wide the field.
    EditedField most = editFixed(1.0, 300, 258, 0, false, std::end(scratch));
    ASSERT_FALSE(most.asterisks());
    // One digit, the point and 258 zeros make 260 characters, which leaves 300 - 260 blanks.
    EXPECT_EQ(most.leadingBlanks, 40);
    EXPECT_EQ(std::string(most.text, most.length), "1." + std::string(258, '0'));
    // One more decimal makes 260 digits, and with the point 261 characters.
    EXPECT_TRUE(editFixed(1.0, 300, 259, 0, false, std::end(scratch)).asterisks());
    // Without a digit before the point there is room for one more decimal: the point and 259
    // digits again make 260 characters.
    EditedField half = editFixed(0.5, 300, 259, 0, false, std::end(scratch));
    ASSERT_FALSE(half.asterisks());
    EXPECT_EQ(std::string(half.text, half.length), ".5" + std::string(258, '0'));
    EXPECT_TRUE(editFixed(0.5, 300, 260, 0, false, std::end(scratch)).asterisks());
    // The sign would make 261 characters.
    EXPECT_TRUE(editFixed(-1.0, 300, 258, 0, false, std::end(scratch)).asterisks());
    // A field whose zeros after the point alone pass the scratch area.
    EXPECT_TRUE(editFixed(1e-40, 400, 290, 0, false, std::end(scratch)).asterisks());
    EXPECT_TRUE(editFixed(1e-300, 400, 290, 0, false, std::end(scratch)).asterisks());
    // The largest double has 309 digits before the point.
    EXPECT_TRUE(editFixed(DBL_MAX, 1000, 0, 0, false, std::end(scratch)).asterisks());
    // The number has 251 digits before the point. Only the first three come from the conversion
    // and the rest are zeros; with .00 the text has 254 characters and stays within the limit.
    EditedField big = editFixed(1.25e250, 300, 2, 0, false, std::end(scratch));
    ASSERT_FALSE(big.asterisks());
    EXPECT_EQ(std::string(big.text, big.length), "125" + std::string(248, '0') + ".00");
    EditedField wide = editFixed(1.5, 1000, 2, 0, false, std::end(scratch));
    EXPECT_EQ(wide.leadingBlanks, 996);
    EXPECT_EQ(std::string(wide.text, wide.length), "1.50");
}

// The F field by the plain steps, on string digits from the exact conversion,
// for holding the editor against on many values and descriptors.
std::string referenceFixed(double x, int w, int d, int p, bool plusSigns) {
    // Uses the general route so that the fast cases are never measured against themselves.
    DecimalDigits converted = toDecimalDigits(x, DigitRoute::general);
    std::string digits = x == 0.0 ? "0" : digitText(converted);
    bool negative = converted.negative;
    // k is the number of digits before the point once the scale factor is applied, and negative
    // when zeros follow the point: 2.675 has k = 1, .05 has k = -1.
    long k = x == 0.0 ? 0 : converted.exponent + p;
    // t is the number of converted digits that the field shows. For 2.675 with two decimals t = 3:
    // the digits 267 are kept, the 5 behind them rounds up, and the text is 2.68.
    long t = k + d;
    // The first digit lies beyond even the place that decides the rounding, so the value is zero
    // in this field: .004 with one decimal has k = -2, which is below -1. Setting k to -d makes
    // the code at the end write d zeros.
    if (k < -d) {
        k = -d;
        t = 0;
        digits.clear();
        negative = false;
    } else {
        long keep = std::min(t, 16L);
        // If the field shows as many digits as there are, or more, nothing is dropped and nothing
        // is rounded; zeros are added later.
        if (keep < static_cast<long>(digits.size())) {
            // The first dropped digit has to be read before resize removes it.
            bool up = digits[keep] >= '5';
            digits.resize(keep);
            if (up) {
                // Nines in front of the cut turn to zeros until a smaller digit takes the one.
                long i = keep - 1;
                while (i >= 0 && digits[i] == '9') {
                    digits[i--] = '0';
                }
                // No digit was left to take the one, so it becomes a new first digit and the
                // number grows by a place. This also covers keep = 0: .05 with one decimal keeps
                // none of its digits, the 5 rounds up, k goes from -1 to 0 and t from 0 to 1, and
                // the result is .1.
                if (i < 0) {
                    digits.insert(0, "1");
                    ++k;
                    ++t;
                } else {
                    ++digits[i];
                }
            }
        }
        // True for an empty string as well, so -.004 with two decimals, which keeps no digit,
        // comes out as .00 without a minus.
        if (digits.find_first_not_of('0') == std::string::npos) {
            negative = false;
        }
    }
    // Has to come before the resize below: with 260 digits and a point the text is over the limit
    // anyway, and t can be much larger than that.
    if (t >= 260) {
        return "[" + std::string(w, '*') + "]";
    }
    // Places after the converted digits are zeros: 1/3 with 18 decimals shows sixteen threes and
    // then 00.
    digits.resize(t, '0');
    std::string text = negative ? "-" : (plusSigns ? "+" : "");
    if (k > 0) {
        // The string is long enough for this, because t = k + d and d is not negative here.
        text += digits.substr(0, k);
    } else if (k == 0 && t == 0) {
        // With no digit on either side of the point a zero is put in, so .3 without decimals reads
        // 0. and not a bare point.
        text += "0";
    }
    text += ".";
    // A negative k gives the number of zeros between the point and the first digit; together with
    // the t digits that makes d places again.
    text += k < 0 ? std::string(-k, '0') + digits : digits.substr(k);
    if (static_cast<long>(text.size()) > w || text.size() > 260) {
        return "[" + std::string(w, '*') + "]";
    }
    return "[" + std::string(w - text.size(), ' ') + text + "]";
}

TEST(EditFixed, AgreesWithPlainStepsOnManyValues) {
    std::mt19937_64 random(4242);
    std::uniform_int_distribution<std::uint64_t> biasedExponent(960, 1090);
    char scratch[FIELD_SCRATCH_SIZE];
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t bits = random();
        if (i % 8 != 0) {
            // Mostly magnitudes from about 1e-20 to 1e20.
            bits = (bits & 0x800FFFFFFFFFFFFFULL) | biasedExponent(random) << 52;
        }
        double x = fromBits(bits);
        if (!std::isfinite(x)) {
            continue;
        }
        // Replaces x after the test for finite values, which is fine because the quotient is
        // always finite. Dividing by a power of two up to 2048 is exact and gives few decimals.
        if (i % 16 == 1) {
            // Short decimals, where the digits after the 16th are all zeros.
            x = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) /
                static_cast<double>(1 << (random() % 12));
        }
        // One draw supplies the whole descriptor from separate groups of bits: w from 1 to 40, d
        // from 0 to 21 and p from -3 to 3, with plus signs in one case out of eight.
        std::uint64_t shape = random();
        int w = 1 + static_cast<int>(shape % 40);
        int d = static_cast<int>((shape >> 8) % 22);
        int p = static_cast<int>((shape >> 16) % 7) - 3;
        bool plusSigns = ((shape >> 24) & 7) == 0;
        // One case in 32 asks for 230 to 264 decimals in a wide field, so that the limit of 260
        // characters is met from both sides and not just the width.
        if (((shape >> 28) & 31) == 0) {
            w = 300;
            d = 230 + static_cast<int>((shape >> 33) % 35);
        }
        std::string expected = referenceFixed(x, w, d, p, plusSigns);
        std::string got = shown(editFixed(x, w, d, p, plusSigns, std::end(scratch)), w);
        if (got != expected) {
            ADD_FAILURE() << p << "PF" << w << "." << d << (plusSigns ? " SP" : "") << " of "
                          << std::hexfloat << x << ": got " << got << ", expected " << expected;
            break;
        }
    }
}

bool sameField(const EditedField& a, const EditedField& b) {
    // The characters are compared and not the pointers, since the two fields lie in different
    // scratch areas. A length of zero or less leaves nothing to compare, and the guard keeps such
    // a length from being turned into a huge size.
    return a.asterisks() == b.asterisks() && a.leadingBlanks == b.leadingBlanks &&
           a.length == b.length &&
           (a.length <= 0 || std::memcmp(a.text, b.text, static_cast<std::size_t>(a.length)) == 0);
}

// The decimal text as strtod reads it: the nearest double.
double fromText(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A random decimal with `decimals` digits after the point and up to
// `integerDigits` before it, as text.
std::string randomDecimalText(std::mt19937_64& random, int integerDigits, int decimals) {
    std::string text = (random() & 1) != 0 ? "-" : "";
    // The range includes 10^integerDigits itself, so integerDigits = 0 gives 0 or 1, and 2 gives 0
    // to 100.
    text += std::to_string(random() % (static_cast<std::uint64_t>(std::pow(10.0, integerDigits)) + 1));
    // The text always has its point, which lets callers append further digits as decimals.
    text += ".";
    for (int i = 0; i < decimals; ++i) {
        text += static_cast<char>('0' + random() % 10);
    }
    return text;
}

// Holds editFixed by its fast cases against the general conversion on one
// value and its nearest neighbours, for one descriptor. Returns false at the
// first disagreement.
bool fixedAgreesAround(double x, int w, int d, int p, bool plusSigns, int neighbours) {
    // Two areas, because the fast field and the general one are compared while both are in use.
    char fastScratch[FIELD_SCRATCH_SIZE];
    char generalScratch[FIELD_SCRATCH_SIZE];
    // Runs the same value and descriptor through both routes. The last argument of the second call
    // is the only difference.
    auto agrees = [&](double v) {
        EditedField fast = editFixed(v, w, d, p, plusSigns, std::end(fastScratch));
        EditedField general = editFixed(v, w, d, p, plusSigns, std::end(generalScratch), DigitRoute::general);
        if (sameField(fast, general)) {
            return true;
        }
        ADD_FAILURE() << p << "PF" << w << "." << d << (plusSigns ? " SP" : "") << " of "
                      << std::hexfloat << v << " (" << std::hex << std::bit_cast<std::uint64_t>(v)
                      << std::dec << "): got " << shown(fast, w) << ", general conversion "
                      << shown(general, w);
        return false;
    };
    bool ok = agrees(x);
    double below = x;
    double above = x;
    for (int i = 0; i < neighbours && ok; ++i) {
        // Steps towards minus and plus infinity, and not towards zero, since x may have either
        // sign here.
        below = std::nextafter(below, -INF);
        above = std::nextafter(above, INF);
        ok = agrees(below) && agrees(above);
    }
    return ok;
}

// Doubles of every kind the fast cases must get right or leave alone: random
// bit patterns, the report's magnitudes, short decimals, exact ties at d
// decimals (odd multiples of 2^-(d+1)), decimals that read as a double just
// below or above a tie, so that the 16-digit rounding decides, values that
// round up through nines or down to zero, the edges of the field's fast case's
// range of magnitudes, and the extremes. Each with a descriptor of its own.
void compareFixedRoutes(std::int64_t count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    // Magnitudes from 2^-30, about 1e-9, to just under 2^41, about 2e12.
    std::uniform_int_distribution<std::uint64_t> reportExponent(1023 - 30, 1023 + 40);
    for (std::int64_t i = 0; i < count; ++i) {
        std::uint64_t shape = random();
        // The common descriptor has 0 to 4 decimals and a width from d + 2 to d + 13, so many
        // values just fit or just fail to fit.
        int d = static_cast<int>(shape % 5);
        int w = d + 2 + static_cast<int>((shape >> 4) % 12);
        // One descriptor in eight draws a scale factor from -4 to 4; the others have none.
        int p = ((shape >> 8) & 7) == 0 ? static_cast<int>((shape >> 12) % 9) - 4 : 0;
        bool plusSigns = ((shape >> 16) & 7) == 0;
        if (((shape >> 20) & 15) == 0) {
            // Any descriptor at all, negative and wide ones included.
            w = static_cast<int>((shape >> 24) % 40) - 2;
            // Both w and d can be as low as -2 here. The cases below that build decimals from d
            // therefore use std::max(d, 0).
            d = static_cast<int>((shape >> 32) % 24) - 2;
        }
        double x = 0.0;
        int neighbours = 0;
        switch (i % 10) {
            case 0:
                x = fromBits(random());
                break;
            case 1:
            case 2:
                x = fromBits((random() & 0x800FFFFFFFFFFFFFULL) | reportExponent(random) << 52);
                break;
            case 3:
                x = fromText(randomDecimalText(random, static_cast<int>(random() % 7),
                                               static_cast<int>(random() % 5)));
                neighbours = 1;
                break;
            case 4: {
                // Setting the lowest bit makes the number odd. An even one would cancel against
                // the power of two and the tie would be gone.
                std::uint64_t odd = (random() % (std::uint64_t{1} << 40)) | 1;
                // An odd number over 2^(d+1) ends in a 5 at decimal d + 1, so it is a tie: with d
                // = 2, 1/8 is .125. Up to two further halvings move the tie one or two places on,
                // as in 1/16 = .0625.
                x = std::ldexp(static_cast<double>(odd), -(d + 1) - static_cast<int>(random() % 3));
                x = (random() & 1) != 0 ? -x : x;
                neighbours = 2;
                break;
            }
            case 5:
                // A tie at d decimals as text, read to the nearest double.
                x = fromText(randomDecimalText(random, static_cast<int>(random() % 6),
                                               std::max(d, 0)) +
                             "5");
                // The double read from the text may lie on either side of the written tie, so
                // three neighbours each way cover both outcomes.
                neighbours = 3;
                break;
            case 6: {
                // Just below a tie by less than half a unit of the 16th digit.
                std::string text = randomDecimalText(random, static_cast<int>(random() % 6),
                                                     std::max(d, 0)) +
                                   "4" + std::string(10 + random() % 8, '9');
                // The count of nines decides the result. .12499999999999999 is .125 at sixteen
                // digits and gives .13 with two decimals, while .1249999999999999, one nine
                // shorter, keeps its digits and gives .12.
                x = fromText(text);
                neighbours = 2;
                break;
            }
            case 7: {
                // Nines: 9.995, 99.9999 and the like, and values next to zero.
                std::string nines = std::string(1 + random() % 6, '9') + "." +
                                    std::string(static_cast<std::size_t>(std::max(d, 0)), '9') +
                                    std::to_string(random() % 10);
                x = fromText(nines) * ((random() & 1) != 0 ? -1.0 : 1.0);
                // One time in four the nines give way to a power of two from 1 down to 2^-29,
                // which covers values that round to zero with few decimals.
                if ((random() & 3) == 0) {
                    x = std::ldexp(1.0, -static_cast<int>(random() % 30)) *
                        ((random() & 1) != 0 ? -1.0 : 1.0);
                }
                neighbours = 2;
                break;
            }
            case 8:
                // The edges of the field's fast case: powers of two around 2^28 / 10^r
                // and the smallest magnitudes it takes.
                x = std::ldexp(1.0, static_cast<int>(random() % 64) - 34) *
                    ((random() & 1) != 0 ? -1.0 : 1.0);
                // With neighbours on both sides of each power, a limit that is off by a single
                // double would show.
                neighbours = 2;
                break;
            default: {
                // These are tried without neighbours, since stepping away from a NaN or past an
                // infinity yields no new value.
                const double extremes[] = {0.0,     -0.0,     1e-300,   -1e-300, fromBits(1),
                                           1e300,   -1e300,   DBL_MAX,  INF,     -INF,
                                           NOT_A_NUMBER, 1e-17, 2e19,   1e9,     -2147483648.0};
                x = extremes[random() % std::size(extremes)];
                break;
            }
        }
        // fixedAgreesAround has already reported the value and the descriptor; this adds the round
        // and stops.
        if (!fixedAgreesAround(x, w, d, p, plusSigns, neighbours)) {
            ADD_FAILURE() << "stopped after the first disagreement (double " << i << ")";
            return;
        }
    }
}

// The digits fuzz target (tests/fuzz) goes on over arbitrary doubles and descriptors.
TEST(EditFixed, FastCasesAgreeWithGeneralConversion) {
    compareFixedRoutes(2'000'000, 2024);
}

TEST(EditFixed, FastCasesAgreeWithGeneralConversionOnReportFields) {
    // Short decimals of the report's kind up to 1,000,000, with their
    // neighbours, in each of the report's fields.
    struct Shape {
        int w;
        int d;
    };
    const Shape shapes[] = {{6, 2}, {8, 2}, {10, 3}, {6, 3}, {5, 2}};
    std::mt19937_64 random(77);
    for (int i = 0; i < 20000; ++i) {
        // A whole number below 10^8 over a power of ten from 10^0 to 10^5 gives values with at
        // most five decimals, so two or three decimals often have something to round.
        double x = static_cast<double>(random() % 100000000) /
                   std::pow(10.0, static_cast<double>(random() % 6));
        x = (random() & 1) != 0 ? -x : x;
        for (const Shape& shape : shapes) {
            // Stops at the first disagreement, which fixedAgreesAround has reported by then.
            if (!fixedAgreesAround(x, shape.w, shape.d, 0, false, 2)) {
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// E, D and G editing

struct ExponentCase {
    double value;
    // Goes to editExponent, which writes it before the exponent. The G rows hold a letter too, but
    // editGeneral takes none and the G test does not read it.
    char letter;
    std::int32_t w;
    std::int32_t d;
    // The number of exponent digits. An exponent that needs three under e = 2 takes the place of
    // the letter, as in .100+101; one that needs two under e = 1 gives asterisks.
    std::int32_t e;
    // Moves the point and adjusts the exponent to match, so the value stays the same: 1234.5678
    // with four decimals is .1235E+04 with scale 0, 1.2346E+03 with scale 1 and .0123E+05 with
    // scale -1.
    std::int32_t scale;
    bool plusSigns;
    const char* expected;
};

// A positive scale puts that many digits before the point and shows d + 1 digits in all: with d =
// 4, scale 2 gives 12.346E+02 and scale 5 gives 12346.E-01. A scale of 6 or of -4 is out of range
// for d = 4 and gives asterisks, whatever the width.
TEST(EditExponent, Fields) {
    const ExponentCase cases[] = {
        {1234.5678, 'E', 12, 4, 2, 0, false, "[   .1235E+04]"},
        {-0.00012345, 'E', 12, 4, 2, 0, false, "[  -.1235E-03]"},
        {1234.5678, 'E', 12, 4, 2, 1, false, "[  1.2346E+03]"},
        {1234.5678, 'E', 12, 4, 2, 2, false, "[  12.346E+02]"},
        {1234.5678, 'E', 12, 4, 2, 5, false, "[  12346.E-01]"},
        {1234.5678, 'E', 12, 4, 2, 6, false, "[************]"},
        {1234.5678, 'E', 12, 4, 2, -1, false, "[   .0123E+05]"},
        {1234.5678, 'E', 12, 4, 2, -3, false, "[   .0001E+07]"},
        {1234.5678, 'E', 12, 4, 2, -4, false, "[************]"},
        {0.0, 'E', 10, 3, 2, 0, false, "[  .000E+00]"},
        {-0.0, 'E', 10, 3, 2, 1, false, "[ 0.000E+00]"},
        {2.675, 'E', 10, 3, 2, 0, false, "[  .268E+01]"},
        {9.9996, 'E', 10, 3, 2, 0, false, "[  .100E+02]"},
        {1e100, 'E', 10, 3, 2, 0, false, "[  .100+101]"},
        {1e-100, 'E', 10, 3, 2, 0, false, "[  .100E-99]"},
        {1e-101, 'E', 10, 3, 2, 0, false, "[  .100-100]"},
        {1e100, 'E', 10, 3, 3, 0, false, "[ .100E+101]"},
        {5.0, 'E', 10, 3, 3, 0, false, "[ .500E+001]"},
        {5.0, 'E', 9, 3, 1, 0, false, "[  .500E+1]"},
        {1e10, 'E', 9, 3, 1, 0, false, "[*********]"},
        {DBL_MAX, 'E', 10, 3, 2, 0, false, "[  .180+309]"},
        {fromBits(1), 'E', 10, 3, 2, 0, false, "[  .494-323]"},
        {1234.0, 'E', 7, 3, 2, 0, false, "[*******]"},
        {1234.0, 'E', 8, 3, 2, 0, false, "[.123E+04]"},
        {5.0, 'E', 10, 3, 2, 0, true, "[ +.500E+01]"},
        {-5.0, 'E', 10, 3, 2, 0, false, "[ -.500E+01]"},
        {1234.5, 'D', 10, 3, 2, 0, false, "[  .123D+04]"},
        {1e100, 'D', 10, 3, 2, 0, false, "[  .100+101]"},
        {1.0 / 3.0, 'E', 24, 16, 2, 0, false, "[   .3333333333333333E+00]"},
        {1.0 / 3.0, 'E', 26, 18, 2, 0, false, "[   .333333333333333300E+00]"},
        {INF, 'E', 10, 3, 2, 0, false, "[  Infinity]"},
    };
    char scratch[FIELD_SCRATCH_SIZE];
    for (const ExponentCase& c : cases) {
        EXPECT_EQ(shown(editExponent(c.value, c.w, c.d, c.e, c.scale, c.plusSigns, c.letter,
                                     std::end(scratch)),
                        c.w),
                  c.expected)
            << c.scale << "P" << c.letter << c.w << "." << c.d << "E" << c.e << " of " << c.value;
    }
}

// The size of the value picks the form. With d = 3, values from .1 to below 1000 are written in F
// form with three significant digits and e + 2 blanks in the exponent's place; others, zero among
// them, are written in E form. The blanks count towards the width: 5.00 and four blanks need eight
// columns, so w = 7 gives asterisks.
TEST(EditGeneral, Fields) {
    const ExponentCase cases[] = {
        {0.5, 'G', 10, 3, 2, 0, false, "[  .500    ]"},
        {-0.5, 'G', 10, 3, 2, 0, false, "[ -.500    ]"},
        {0.1, 'G', 10, 3, 2, 0, false, "[  .100    ]"},
        {5.0, 'G', 10, 3, 2, 0, false, "[  5.00    ]"},
        {5.0, 'G', 10, 3, 2, 2, false, "[  5.00    ]"},  // no scale factor in F form
        {500.0, 'G', 10, 3, 2, 0, false, "[  500.    ]"},
        {5000.0, 'G', 10, 3, 2, 0, false, "[  .500E+04]"},
        {5000.0, 'G', 10, 3, 2, 1, false, "[ 5.000E+03]"},
        {0.05, 'G', 10, 3, 2, 0, false, "[  .500E-01]"},
        {0.0, 'G', 10, 3, 2, 0, false, "[  .000E+00]"},
        {5.0, 'G', 12, 3, 3, 0, false, "[   5.00     ]"},
        {5.0, 'G', 10, 3, 2, 0, true, "[ +5.00    ]"},
        {5.0, 'G', 3, 3, 2, 0, false, "[***]"},
        {5.0, 'G', 7, 3, 2, 0, false, "[*******]"},
        {NOT_A_NUMBER, 'G', 5, 3, 2, 0, false, "[  NaN]"},
    };
    char scratch[FIELD_SCRATCH_SIZE];
    for (const ExponentCase& c : cases) {
        EXPECT_EQ(shown(editGeneral(c.value, c.w, c.d, c.e, c.scale, c.plusSigns, std::end(scratch)), c.w),
                  c.expected)
            << c.scale << "PG" << c.w << "." << c.d << "E" << c.e << " of " << c.value;
    }
}

// ---------------------------------------------------------------------------
// Editing in place

// The numeric editors write the field's characters so that they end at the
// end passed in, and nothing else: the engine edits them straight into the
// record, where the bytes under a field's leading blanks must stay as they are.
TEST(EditInPlace, NumericEditorsWriteOnlyTheirCharacters) {
    struct Case {
        const char* name;
        // Each entry fixes its own arguments and leaves only the end open, so that one loop can
        // drive editors with different parameter lists.
        std::function<EditedField(char*)> edit;
    };
    const Case cases[] = {
        {"I5 of 42", [](char* end) { return editInteger(42, 5, 1, false, end); }},
        {"SP I5 of 42", [](char* end) { return editInteger(42, 5, 1, true, end); }},
        {"I6.3 of -7", [](char* end) { return editInteger(-7, 6, 3, false, end); }},
        {"I3.0 of 0", [](char* end) { return editInteger(0, 3, 0, false, end); }},
        {"I2 of 123", [](char* end) { return editInteger(123, 2, 1, false, end); }},
        {"F6.2 of .25", [](char* end) { return editFixed(0.25, 6, 2, 0, false, end); }},
        {"F5.1 of .25", [](char* end) { return editFixed(0.25, 5, 1, 0, false, end); }},
        {"F3.0 of .3", [](char* end) { return editFixed(0.3, 3, 0, 0, false, end); }},
        {"SP F6.2 of 0", [](char* end) { return editFixed(0.0, 6, 2, 0, true, end); }},
        {"F10.3 of -523", [](char* end) { return editFixed(-523.0, 10, 3, 0, false, end); }},
        {"F10.6 of .125", [](char* end) { return editFixed(0.125, 10, 6, 0, false, end); }},
        {"F300.258 of 1", [](char* end) { return editFixed(1.0, 300, 258, 0, false, end); }},
        {"F26.1 of 1e22", [](char* end) { return editFixed(1e22, 26, 1, 0, false, end); }},
        {"F8.2 of 1e7", [](char* end) { return editFixed(1e7, 8, 2, 0, false, end); }},
        {"E10.3 of 1234.5", [](char* end) { return editExponent(1234.5, 10, 3, 2, 0, false, 'E', end); }},
        {"1PD12.4 of -.5", [](char* end) { return editExponent(-0.5, 12, 4, 2, 1, false, 'D', end); }},
        {"G10.3 of 5", [](char* end) { return editGeneral(5.0, 10, 3, 2, 0, false, end); }},
        {"G10.3 of 5000", [](char* end) { return editGeneral(5000.0, 10, 3, 2, 0, false, end); }},
        {"Z10 of 1234ABCD", [](char* end) {
             static const std::uint32_t value = 0x1234ABCD;
             return editHex(&value, sizeof value, 10, end);
         }},
        {"list -2", [](char* end) { return editListInteger(-2, end); }},
        {"list .25", [](char* end) { return editListDouble(0.25, end); }},
        {"list 12", [](char* end) { return editListDouble(12.0, end); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 350 bytes lie before the end and 50 behind it. The longest field in the table has 260
        // characters, so a write too far in either direction still hits marked bytes of this
        // array.
        char area[400];
        std::memset(area, '#', sizeof area);
        char* end = area + 350;
        const EditedField field = c.edit(end);
        // For a field of asterisks this stays at the end, which demands that the editor has left
        // no digits behind in front of it.
        const char* written = end;
        if (!field.asterisks()) {
            // The text has to stop right at the end passed in, with no gap, since that is where
            // the field ends in the record.
            EXPECT_EQ(field.text + field.length, end);
            written = field.text;
        }
        const char* untouched = area;
        // Every byte before the first character must still be a marker, and those under the
        // leading blanks are among them.
        EXPECT_EQ(std::string(untouched, written), std::string(static_cast<std::size_t>(written - area), '#'));
        // Nothing may be written behind the end, not even a terminator.
        EXPECT_EQ(std::string(end, std::end(area)), std::string(50, '#'));
    }
}

// ---------------------------------------------------------------------------
// L and Z editing

TEST(EditLogical, Fields) {
    // The letter stands at the right of the field. Width 0 gives an empty field and not asterisks.
    EXPECT_EQ(shown(editLogical(true, 1), 1), "[T]");
    EXPECT_EQ(shown(editLogical(false, 3), 3), "[  F]");
    EXPECT_EQ(shown(editLogical(true, 0), 0), "[]");
}

// Leading zeros may be left off to fit a narrow field, so 00001234 fits four columns. In 00012345
// a digit that is not zero would be lost, and the field becomes asterisks.
TEST(EditHex, Fields) {
    struct HexCase {
        std::uint32_t value;
        std::int32_t w;
        const char* expected;
    };
    const HexCase cases[] = {
        {0x1234ABCD, 8, "[1234ABCD]"},
        {0x1234ABCD, 10, "[  1234ABCD]"},
        {0x1234ABCD, 0, "[1234ABCD]"},
        {0x00001234, 4, "[1234]"},
        {0x00012345, 4, "[****]"},
        {0x00000005, 0, "[00000005]"},
        {0xFFFFFFFF, 8, "[FFFFFFFF]"},
    };
    char scratch[FIELD_SCRATCH_SIZE];
    for (const HexCase& c : cases) {
        // A width of 0 means two digits for each byte, which is eight for these values. shown
        // needs that real width for its check.
        std::int32_t w = c.w == 0 ? 8 : c.w;
        EXPECT_EQ(shown(editHex(&c.value, sizeof c.value, c.w, std::end(scratch)), w), c.expected)
            << "Z" << c.w << " of " << c.value;
    }
    double one = 1.0;
    // Eight bytes make sixteen digits, here the bit pattern of 1.0.
    EXPECT_EQ(shown(editHex(&one, sizeof one, 0, std::end(scratch)), 16), "[3FF0000000000000]");
    const char text[2] = {'A', 'B'};
    // The byte at the highest address comes first: B is 42 and A is 41, so the text reads 4241.
    // The 32-bit rows read as ordinary hexadecimal numbers because their lowest byte is stored
    // first.
    EXPECT_EQ(shown(editHex(text, sizeof text, 0, std::end(scratch)), 4), "[4241]");
}

// ---------------------------------------------------------------------------
// List-directed values

TEST(ListDirected, Integers) {
    // The fields are eleven columns wide, just enough for -2147483648, so a 32-bit value never
    // needs asterisks.
    struct Case {
        std::int32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "[          0]"},
        {3, "[          3]"},
        {-2, "[         -2]"},
        {1234567, "[    1234567]"},
        {INT32_MIN, "[-2147483648]"},
        {INT32_MAX, "[ 2147483647]"},
    };
    char scratch[FIELD_SCRATCH_SIZE];
    for (const Case& c : cases) {
        EXPECT_EQ(shown(editListInteger(c.value, std::end(scratch)), LIST_INTEGER_WIDTH), c.expected) << c.value;
    }
}

TEST(ListDirected, IntegersAgreeWithPlainDecimalText) {
    char scratch[FIELD_SCRATCH_SIZE];
    for (std::int32_t value : integerSamples()) {
        char expected[16];
        // The width 11 in the format has to match LIST_INTEGER_WIDTH. With the brackets and the
        // terminator the text takes 14 of the 16 bytes.
        std::snprintf(expected, sizeof expected, "[%11d]", value);
        ASSERT_EQ(shown(editListInteger(value, std::end(scratch)), LIST_INTEGER_WIDTH), expected) << value;
    }
}

TEST(ListDirected, Doubles) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0.25, "[  2.500000000000000E-001]"},
        {0.5, "[  5.000000000000000E-001]"},
        {10.0, "[      10.000000000000000]"},
        {12.0, "[      12.000000000000000]"},
        {1.0, "[       1.000000000000000]"},
        {0.0, "[  0.000000000000000E+000]"},
        {-0.0, "[  0.000000000000000E+000]"},
        {1e7, "[  1.000000000000000E+007]"},
        {9999999.0, "[ 9999999.000000000000000]"},
        {9999999.9999999999, "[  1.000000000000000E+007]"},  // rounds to 10^7
        {9999999.999999998, "[ 9999999.999999998000000]"},
        {-0.5, "[ -5.000000000000000E-001]"},
        {1.0 / 3.0, "[  3.333333333333333E-001]"},
        {2.0 / 3.0, "[  6.666666666666666E-001]"},
        {0.1, "[  1.000000000000000E-001]"},
        {0.3, "[  3.000000000000000E-001]"},
        {1e-20, "[  9.999999999999999E-021]"},
        {-1234567.25, "[-1234567.250000000000000]"},
        {1234567.123456789, "[ 1234567.123456789000000]"},
        {2.675, "[       2.675000000000000]"},
        {1234567890123456.5, "[  1.234567890123457E+015]"},
        {DBL_MAX, "[  1.797693134862316E+308]"},
        {-DBL_MAX, "[ -1.797693134862316E+308]"},
        {fromBits(1), "[  4.940656458412465E-324]"},
        {1e-100, "[  1.000000000000000E-100]"},
        {INF, "[                Infinity]"},
        {-INF, "[               -Infinity]"},
        {NOT_A_NUMBER, "[                     NaN]"},
    };
    char scratch[FIELD_SCRATCH_SIZE];
    for (const Case& c : cases) {
        // Both forms and the names for values that are not finite fill the same width, and shown
        // checks that for each row.
        EXPECT_EQ(shown(editListDouble(c.value, std::end(scratch)), LIST_DOUBLE_WIDTH), c.expected) << c.value;
    }
}

}  // namespace
