// Holm's and Benjamini-Hochberg's adjustments across the rows, as R's
// p.adjust gives them: ties, the running maximum and minimum, the cap at 1,
// and rows without a p-value.
#include "analysis/p_adjust.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using namespace peltovar;

namespace {

// Stands for a missing p-value in the input and in the expected results alike.
constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

struct AdjustCase {
    const char* what;
    std::vector<double> p;
    std::vector<double> holm;
    std::vector<double> bh;
};

// Returns void because ASSERT_EQ needs it; a difference in size ends only this helper, before an
// index could run past the shorter vector.
void expectAdjusted(const std::vector<double>& expected, const std::vector<double>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        // NaN equals nothing, itself included, so it needs its own check.
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << actual[i];
        } else {
            EXPECT_DOUBLE_EQ(expected[i], actual[i]);
        }
    }
}

TEST(PAdjust, HolmAndBenjaminiHochbergAsRGivesThem) {
    // First case, sorted: 0.005, 0.01, 0.03, 0.04. Holm multiplies by 4, 3, 2, 1, giving 0.02,
    // 0.03, 0.06, 0.04, and the running maximum lifts the last to 0.06. Benjamini-Hochberg
    // multiplies by 4/1, 4/2, 4/3, 4/4, giving 0.02, 0.02, 0.04, 0.04.
    const AdjustCase cases[] = {
        {"four rows out of order", {0.01, 0.04, 0.03, 0.005}, {0.03, 0.06, 0.06, 0.02},
         {0.02, 0.04, 0.04, 0.02}},
        {"rows without a p-value count for nothing", {NONE, 0.01, NONE, 0.02},
         {NONE, 0.02, NONE, 0.02}, {NONE, 0.02, NONE, 0.02}},
        {"capped at 1", {0.5, 0.6, 0.9}, {1, 1, 1}, {0.9, 0.9, 0.9}},
        {"ties", {0.02, 0.02, 0.01}, {0.04, 0.04, 0.03}, {0.02, 0.02, 0.02}},
        {"one row", {0.3}, {0.3}, {0.3}},
        {"no row has one", {NONE, NONE}, {NONE, NONE}, {NONE, NONE}},
        {"no rows", {}, {}, {}},
        {"zero and one", {0.0, 1.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 1.0, 0.0}},
        {"the running maximum carries a large early product",
         {0.001, 0.0011, 0.0012, 0.5}, {0.004, 0.004, 0.004, 0.5}, {0.0016, 0.0016, 0.0016, 0.5}},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto count = static_cast<std::int32_t>(c.p.size());
        // One element longer than the input, so that it is not empty even in the case without
        // rows.
        std::vector<std::int32_t> order(c.p.size() + 1, -1);
        // No adjusted p-value is -1, so an entry left unwritten fails the comparison.
        std::vector<double> holm(c.p.size(), -1.0), bh(c.p.size(), -1.0);
        adjustHolm(c.p.data(), count, order.data(), holm.data());
        expectAdjusted(c.holm, holm);
        // Gets `order` as Holm's adjustment left it, so its result must not depend on what the
        // array held before.
        adjustBenjaminiHochberg(c.p.data(), count, order.data(), bh.data());
        expectAdjusted(c.bh, bh);
    }
}

}  // namespace
