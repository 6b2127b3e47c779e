// Conversion of integer and real text: forms, errors, range and exact rounding.
#include "recordio/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace peltovar;

namespace {

IntegerConversion integerOf(const std::string& text) {
    return convertInteger(text.data(), text.size(), false);
}

RealConversion realOf(const std::string& text, int scaleFactor = 0, int impliedDecimals = 0) {
    return parseRealText(text.data(), text.size(), scaleFactor, impliedDecimals);
}

// A double with its bit pattern, so that -0.0 and neighbouring doubles differ.
std::string bitsOf(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g (%016llx)", value,
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return buffer;
}

// The value, or the error number as reported ("F6101").
std::string integerOutcome(IntegerConversion result) {
    return result.error != 0 ? "F" + std::to_string(result.error) : std::to_string(result.value);
}

std::string realOutcome(RealConversion result) {
    return result.error != 0 ? "F" + std::to_string(result.error) : bitsOf(result.value);
}

struct IntegerCase {
    const char* text;
    std::int32_t value;
    int error;
};

const IntegerCase INTEGER_CASES[] = {
    // Decimal form with its sign.
    {"12", 12, 0},
    {"+7", 7, 0},
    {"-7", -7, 0},
    {"2147483647", 2147483647, 0},
    {"-2147483647", -2147483647, 0},
    {"00000000000000000000012", 12, 0},
    {"2147483648", 0, 6100},
    {"+2147483648", 0, 6100},
    {"-2147483648", INT32_MIN, 0},
    {"-2147483649", 0, 6100},
    {"99999999999999999999", 0, 6100},
    // Radix form: an empty radix or 0 is 16; the pattern is a signed 32-bit value.
    {"16#1F", 31, 0},
    {"#FF", 255, 0},
    {"#ff", 255, 0},
    {"0#10", 16, 0},
    {"2#101", 5, 0},
    {"36#Zz", 35 * 36 + 35, 0},
    {"-16#1F", -31, 0},
    {"16#FFFFFFFF", -1, 0},
    {"16#80000000", INT32_MIN, 0},
    {"-16#80000000", INT32_MIN, 0},
    {"2#11111111111111111111111111111111", -1, 0},
    {"16#100000000", 0, 6100},
    {"8#40000000000", 0, 6100},
    {"37#1", 0, 6303},
    {"1#1", 0, 6303},
    {"99999999999#1", 0, 6303},
    {"16#1#2", 0, 6302},
    {"##", 0, 6302},
    {"2#102", 0, 6101},
    {"10#A", 0, 6101},
    {"16#-1", 0, 6101},
    // Texts without digits are 0.
    {"", 0, 0},
    {"-", 0, 0},
    {"+", 0, 0},
    {"#", 0, 0},
    {"16#", 0, 0},
    // Anything else is not an integer.
    {"y", 0, 6101},
    {"3.0", 0, 6101},
    {"3E2", 0, 6101},
    {"12-", 0, 6101},
    {"+-1", 0, 6101},
    {"1-2", 0, 6101},
};

TEST(ConvertInteger, FormsAndErrors) {
    for (const IntegerCase& c : INTEGER_CASES) {
        const IntegerConversion result = integerOf(c.text);
        EXPECT_EQ(integerOutcome(result), integerOutcome({c.value, c.error})) << "[" << c.text << "]";
    }
}

// A field's characters, blanks and all, in either blank mode.
struct FieldCase {
    std::string text;
    bool blankZero;
    std::int32_t value;
    int error;
};

TEST(ConvertInteger, BlanksByTheBlankModeAndTextsLongerThanTheArea) {
    const std::string digits260(260, '1');
    const FieldCase cases[] = {
        {"1 2", false, 12, 0},
        {"1 2", true, 102, 0},
        {"  -5", false, -5, 0},
        {"- 5", true, -5, 0},
        {"5  ", true, 500, 0},
        {"5\t", true, 50, 0},
        {"   ", true, 0, 0},
        {" 0 0 7", true, 7, 0},
        {"5 -", false, 0, 6101},
        // Leading blanks are passed over before the first character that
        // counts, in either mode; a tab among them, and what follows, too.
        {"  -5", true, -5, 0},
        {"   ", false, 0, 0},
        {" \t 7", true, 7, 0},
        {"\t  7 ", true, 70, 0},
        {"  5-", true, 0, 6101},
        {"  x", false, 0, 6101},
        // After a kept D or E a blank is passed over whatever the mode.
        {"16#E 1", true, 225, 0},
        {"16#1 E", true, 0x10E, 0},
        // Longer than the digits converted as they are looked through.
        {"   0000000000000000000000000000000042", true, 42, 0},
        {"       2147483647", false, 2147483647, 0},
        {"      -2147483648", true, INT32_MIN, 0},
        {"     1 2147483647", false, 0, 6100},
        // More kept characters than the area holds: the kept ones decide, digits
        // overflow and others are invalid.
        {digits260, false, 0, 6100},
        {digits260 + "1", false, 0, 6100},
        {std::string(300, '0') + "9", false, 9, 0},
        {digits260 + "#1", false, 0, 6100},
        {std::string(200, '1') + "A" + std::string(100, '1'), false, 0, 6101},
    };
    for (const FieldCase& c : cases) {
        const IntegerConversion result = convertInteger(c.text.data(), c.text.size(), c.blankZero);
        EXPECT_EQ(integerOutcome(result), integerOutcome({c.value, c.error}))
            << "[" << c.text << "] blank zero " << c.blankZero;
    }
}

struct RealCase {
    const char* text;
    double value;
    int error;
};

const RealCase REAL_CASES[] = {
    {".5", 0.5, 0},
    {"5.", 5.0, 0},
    {"+1.5E-3", 0.0015, 0},
    {"-1.5", -1.5, 0},
    {"1.5d2", 150.0, 0},
    {"1.5D2", 150.0, 0},
    {"1.5e+2", 150.0, 0},
    {"1.5+2", 150.0, 0},
    {"1.5+3", 1500.0, 0},
    {"1.5-2", 0.015, 0},
    {"1D-2", 0.01, 0},
    {"0000000000000000000001.5", 1.5, 0},
    {"0.00000000000000000000000000001", 1e-29, 0},
    // No significant digit: +0.0, the sign dropped and the exponent ignored.
    {"-0", 0.0, 0},
    {"-0.0", 0.0, 0},
    {"0", 0.0, 0},
    {"+", 0.0, 0},
    {"-", 0.0, 0},
    {".", 0.0, 0},
    {"", 0.0, 0},
    {"E5", 0.0, 0},
    {"-0E99999", 0.0, 0},
    // Exact rounding to the nearest double.
    {"0.1", 0.1, 0},
    {"2.2250738585072011e-308", 2.2250738585072011e-308, 0},
    {"2.2250738585072014e-308", DBL_MIN, 0},
    {"4.9e-324", 4.9406564584124654e-324, 0},
    {"2.5e-324", 4.9406564584124654e-324, 0},
    {"1e-310", 1e-310, 0},
    {"1.7976931348623157e308", DBL_MAX, 0},
    {"1.7976931348623158e308", DBL_MAX, 0},
    // Beyond the largest double (also when rounding would carry it there).
    {"1.8e308", 0.0, 6104},
    {"1.7976931348623159e308", 0.0, 6104},
    {"1e400", 0.0, 6104},
    {"1e99999999999", 0.0, 6104},
    // Too small: zero without an error; a negative one keeps its sign.
    {"1e-400", 0.0, 0},
    {"2.4e-324", 0.0, 0},
    {"1e-99999999999", 0.0, 0},
    {"-1e-400", -0.0, 0},
    // Only the first 18 significant digits count, the rest dropped unrounded:
    // with all digits these would round up to the next double.
    {"1.0000000000000000009", 1.0, 0},
    {"1.0000000000000001119", 1.0, 0},
    {"123456789012345678999", 123456789012345678000.0, 0},
    {"1152921504606847109", 0x1p60, 0},
    // Form errors.
    {"1.5E", 0.0, 6103},
    {"1.5e+", 0.0, 6103},
    {"1.5+", 0.0, 6103},
    {"1.5-", 0.0, 6103},
    {"E", 0.0, 6103},
    {"1.5E2.0", 0.0, 6103},
    {"1.5E2E2", 0.0, 6103},
    {"1..5", 0.0, 6103},
    {"1.5.", 0.0, 6103},
    {"0..", 0.0, 6103},
    {"1 5", 0.0, 6103},
    {"1#5", 0.0, 6103},
    {"1.5x", 0.0, 6103},
    {"1.5Q2", 0.0, 6103},
    {"y", 0.0, 6103},
    // Two points before any digit.
    {"..", 0.0, 6102},
    {"-..5", 0.0, 6102},
};

TEST(ParseRealText, FormsErrorsAndRounding) {
    for (const RealCase& c : REAL_CASES) {
        const RealConversion result = realOf(c.text);
        EXPECT_EQ(realOutcome(result), realOutcome({c.value, c.error})) << "[" << c.text << "]";
    }
}

TEST(ParseRealText, TextLength) {
    // 100 characters are taken; one more is an invalid real.
    const std::string hundred = "0." + std::string(97, '0') + "1";
    ASSERT_EQ(hundred.size(), 100U);
    EXPECT_EQ(realOf(hundred).error, 0);
    EXPECT_EQ(bitsOf(realOf(hundred).value), bitsOf(1e-98));
    EXPECT_EQ(realOf(hundred + "0").error, 6103);
}

struct ScaledCase {
    const char* text;
    int scaleFactor;
    int impliedDecimals;
    double value;
};

TEST(ParseRealText, ScaleFactorAndImpliedDecimals) {
    // The scale factor applies only without an exponent; implied decimals only
    // without a point, with or without an exponent.
    const ScaledCase cases[] = {
        {"1.5", 2, 0, 0.015},  {"1.5E1", 2, 0, 15.0}, {"15", -1, 0, 150.0},
        {"15", 0, 1, 1.5},     {"15E1", 0, 1, 15.0},  {"1.5", 0, 1, 1.5},
        {"15", 1, 1, 0.15},    {"0", 3, 3, 0.0},
    };
    for (const ScaledCase& c : cases) {
        const RealConversion result = realOf(c.text, c.scaleFactor, c.impliedDecimals);
        EXPECT_EQ(result.error, 0) << "[" << c.text << "]";
        EXPECT_EQ(bitsOf(result.value), bitsOf(c.value))
            << "[" << c.text << "] k=" << c.scaleFactor << " d=" << c.impliedDecimals;
    }
}

}  // namespace
