// Adjusted p-values across the rows of a table: Holm's step-down adjustment
// and Benjamini and Hochberg's false discovery rate, as R's p.adjust gives them.
#pragma once

#include <cstdint>

namespace peltovar {

// Each takes the `count` p-values of `pValues`, NaN for a row that has none:
// such a row counts for nothing and gets NaN. With m the rows that have one,
// in ascending order p(1) <= ... <= p(m) (ties in row order):
//   Holm: the running maximum of (m − i + 1) × p(i) from i = 1 up;
//   Benjamini-Hochberg: the running minimum of (m / i) × p(i) from i = m down;
// each capped at 1 and given back to its row in `adjusted`. `order` is the
// caller's room for `count` row positions. Nothing is allocated.
void adjustHolm(const double* pValues, std::int32_t count, std::int32_t* order, double* adjusted);
void adjustBenjaminiHochberg(const double* pValues, std::int32_t count, std::int32_t* order,
                             double* adjusted);

}  // namespace peltovar
