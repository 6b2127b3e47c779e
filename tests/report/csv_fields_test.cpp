// The number fields of a CSV record: shortest forms that read back, and the
// words for NaN and the infinities.
#include "report/csv_fields.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

using namespace peltovar;

namespace {

struct DoubleCase {
    std::uint64_t bits;  // the double, bit for bit
    const char* expected;
};

TEST(ReportCsvFields, DoublesInTheirShortestForm) {
    const DoubleCase cases[] = {
        {0x0000000000000000, "0"},
        {0x8000000000000000, "-0"},  // reads back as -0
        {0x3FF0000000000000, "1"},
        {0x3FB999999999999A, "0.1"},
        {0x3FD5555555555555, "0.3333333333333333"},
        {0xC004000000000000, "-2.5"},
        {0x40E869E000000000, "49999"},
        {0x4340000000000000, "9007199254740992"},  // 2^53
        {0x4480F0CF064DD592, "1e+22"},
        {0x3E8421F5F40D8376, "1.5e-07"},
        {0x400EB851E0000000, "3.8399999141693115"},        // the float 3.84, widened
        {0x0000000000000001, "5e-324"},                    // the least subnormal
        {0x0010000000000000, "2.2250738585072014e-308"},   // the least normal
        {0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},   // the largest double
        {0x7FF8000000000000, "NaN"},
        {0xFFF8000000000000, "NaN"},  // a negative NaN has no sign here
        {0x7FF0000000000001, "NaN"},  // a signalling NaN
        {0x7FF0000000000000, "Inf"},
        {0xFFF0000000000000, "-Inf"},
    };
    for (const DoubleCase& c : cases) {
        std::string record = "1,";
        appendCsvDouble(record, std::bit_cast<double>(c.bits));
        EXPECT_EQ(record, std::string("1,") + c.expected) << std::hex << "bits 0x" << c.bits;
    }
}

// Finite doubles spread over every exponent read back bit for bit.
TEST(ReportCsvFields, FiniteDoublesReadBack) {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;  // 64-bit LCG
        const double value = std::bit_cast<double>(state);
        if (!std::isfinite(value)) continue;
        std::string field;
        appendCsvDouble(field, value);
        double back = 0.0;
        const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), back);
        ASSERT_TRUE(ec == std::errc() && ptr == field.data() + field.size()) << field;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), state) << field;
    }
}

TEST(ReportCsvFields, IntegersInDecimal) {
    const struct {
        std::int64_t value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {819, "819"},
        {-1, "-1"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        std::string record = "x,";
        appendCsvInteger(record, c.value);
        EXPECT_EQ(record, std::string("x,") + c.expected);
    }
}

}  // namespace
