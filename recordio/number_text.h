// Conversion of integer and real text read from input (free format and formatted).
#pragma once

#include <cstddef>
#include <cstdint>

namespace peltovar {

// Result of a conversion: the value and 0, or the run-time error number
// (6100, 6101, 6302, 6303 for integers; 6102, 6103, 6104 for reals).
struct IntegerConversion {
    std::int32_t value = 0;
    int error = 0;
};
struct RealConversion {
    double value = 0.0;
    int error = 0;
};

// Integer text: optional sign, decimal digits, or the radix form r#digits.
IntegerConversion parseIntegerText(const char* text, std::size_t length);

// Real text: optional sign, mantissa with at most one point, optional exponent
// (E or D with optional sign, or a sign alone). At most 18 significant digits
// are used; the result is the double nearest to the digits kept. A scale factor
// lowers the exponent only when there is no explicit exponent; implied decimals
// lower it whenever the mantissa has no point.
RealConversion parseRealText(const char* text, std::size_t length, int scaleFactor,
                             int impliedDecimals);

}  // namespace peltovar
