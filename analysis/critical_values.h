// The table of critical values of the chi-square distribution: alpha .05 and
// .01 for 1 to 20 degrees of freedom.
#pragma once

#include <cstdint>

namespace peltovar {

enum AlphaColumn : std::int32_t {
    ALPHA_05 = 0,
    ALPHA_01 = 1,
};

inline constexpr std::int32_t CRITICAL_VALUE_ROWS = 20;

// Each entry is the single-precision value of the tabulated two-decimal number,
// widened to double (3.84 is held as 3.8399999141693115): the row test compares
// with these values, and F8.2 prints them back as the two-decimal numbers.
struct CriticalValueTable {
    double values[CRITICAL_VALUE_ROWS][2];
};

extern const CriticalValueTable CRITICAL_VALUES;

// The entry for the alpha column and degrees of freedom 1 to 20. Outside that
// range (which no accepted job reaches) the result is a quiet NaN.
double criticalValue(AlphaColumn alphaColumn, std::int32_t degreesOfFreedom);

}  // namespace peltovar
