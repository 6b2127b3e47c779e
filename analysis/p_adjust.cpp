// Adjusted p-values across the rows of a table.
#include "analysis/p_adjust.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace peltovar {

namespace {

// Puts the positions of the p-values that are not NaN into `order`, in
// ascending order of their p-values (ties by position), every position NaN
// into `adjusted`, and returns how many there are.
std::int32_t sortPValues(const double* pValues, std::int32_t count, std::int32_t* order,
                         double* adjusted) {
    std::int32_t m = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        adjusted[i] = std::numeric_limits<double>::quiet_NaN();
        if (!std::isnan(pValues[i])) order[m++] = i;
    }
    std::sort(order, order + m, [pValues](std::int32_t x, std::int32_t y) {
        return pValues[x] < pValues[y] || (pValues[x] == pValues[y] && x < y);
    });
    return m;
}

}  // namespace

void adjustHolm(const double* pValues, std::int32_t count, std::int32_t* order, double* adjusted) {
    const std::int32_t m = sortPValues(pValues, count, order, adjusted);
    double runningMaximum = -std::numeric_limits<double>::infinity();
    for (std::int32_t i = 1; i <= m; ++i) {
        const std::int32_t row = order[i - 1];
        runningMaximum = std::max(runningMaximum, static_cast<double>(m - i + 1) * pValues[row]);
        adjusted[row] = std::min(1.0, runningMaximum);
    }
}

void adjustBenjaminiHochberg(const double* pValues, std::int32_t count, std::int32_t* order,
                             double* adjusted) {
    const std::int32_t m = sortPValues(pValues, count, order, adjusted);
    double runningMinimum = std::numeric_limits<double>::infinity();
    for (std::int32_t i = m; i >= 1; --i) {
        const std::int32_t row = order[i - 1];
        const double scaled = static_cast<double>(m) / static_cast<double>(i) * pValues[row];
        runningMinimum = std::min(runningMinimum, scaled);
        adjusted[row] = std::min(1.0, runningMinimum);
    }
}

}  // namespace peltovar
