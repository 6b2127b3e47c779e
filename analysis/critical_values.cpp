// The table of critical values of the chi-square distribution.
#include "analysis/critical_values.h"

#include <limits>

namespace peltovar {

namespace {

// The tabulated number as the program holds it: its float, widened.
constexpr double tabulated(float value) { return static_cast<double>(value); }

}  // namespace

// Rows run in order of degrees of freedom from 1, and each pair follows AlphaColumn, .05 before
// .01. Position alone gives an entry its meaning, and a row left out would leave zeros at the end
// without a compile error.
const CriticalValueTable CRITICAL_VALUES = {{
    {tabulated(3.84f), tabulated(6.63f)},
    {tabulated(5.99f), tabulated(9.21f)},
    {tabulated(7.81f), tabulated(11.34f)},
    {tabulated(9.49f), tabulated(13.28f)},
    {tabulated(11.07f), tabulated(15.09f)},
    {tabulated(12.59f), tabulated(16.81f)},
    {tabulated(14.07f), tabulated(18.48f)},
    {tabulated(15.51f), tabulated(20.09f)},
    {tabulated(16.92f), tabulated(21.67f)},
    {tabulated(18.31f), tabulated(23.21f)},
    {tabulated(19.68f), tabulated(24.73f)},
    {tabulated(21.03f), tabulated(26.22f)},
    {tabulated(22.36f), tabulated(27.69f)},
    {tabulated(23.68f), tabulated(29.14f)},
    {tabulated(25.00f), tabulated(30.58f)},
    {tabulated(26.30f), tabulated(32.00f)},
    {tabulated(27.59f), tabulated(33.41f)},
    {tabulated(28.87f), tabulated(34.81f)},
    {tabulated(30.14f), tabulated(36.19f)},
    {tabulated(31.41f), tabulated(37.57f)},
}};

double criticalValue(AlphaColumn alphaColumn, std::int32_t degreesOfFreedom) {
    // AlphaColumn has a fixed underlying type, so a cast can give it values other than its two
    // names; both indexes are therefore checked before the array is touched.
    if (degreesOfFreedom < 1 || degreesOfFreedom > CRITICAL_VALUE_ROWS ||
        (alphaColumn != ALPHA_05 && alphaColumn != ALPHA_01)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // A table of 4 columns has 3 degrees of freedom: ALPHA_05 then reads values[2][0], the entry
    // for 7.81.
    return CRITICAL_VALUES.values[degreesOfFreedom - 1][alphaColumn];
}

}  // namespace peltovar
