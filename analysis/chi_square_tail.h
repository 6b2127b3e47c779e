// The upper tail of the chi-square distribution: the exact p-value of a
// row's chi-square.
#pragma once

#include <cstdint>

namespace peltovar {

// Tails below this are given as 0: they are past anything a p-value is read
// for, and below it the computation would run into subnormal doubles.
inline constexpr double CHI_SQUARE_TAIL_FLOOR = 1e-300;

// P(X >= chiSquare) for X chi-square distributed with degreesOfFreedom degrees
// of freedom: Q(df/2, chiSquare/2), the regularized upper incomplete gamma
// function. Within a relative error of 1e-12 wherever the tail is at least
// CHI_SQUARE_TAIL_FLOOR (checked against a 60-digit reference up to 10^6
// degrees of freedom); a smaller tail is 0.
// A chi-square of 0 or less (-Inf too) gives exactly 1, +Inf gives 0 and NaN
// gives NaN. Degrees of freedom below 1 give NaN.
double chiSquareUpperTail(double chiSquare, std::int32_t degreesOfFreedom);

}  // namespace peltovar
