// The run's working storage: the table, the distribution and the row test's
// arrays, obtained once in blocks of at most MAX_BLOCK_BYTES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "analysis/comparison_distribution.h"
#include "analysis/frequency_table.h"
#include "analysis/row_test.h"

namespace peltovar {

struct JobSettings;

inline constexpr std::size_t MAX_BLOCK_BYTES = 65536;

struct WorkingStorage {
    std::unique_ptr<std::int32_t[]> cells;
    // The row result's observed frequencies and, right after them, its
    // residuals: the values of a results record, in its order.
    std::unique_ptr<double[]> observedAndResiduals;
    std::unique_ptr<double[]> probabilities;
    std::unique_ptr<double[]> expected;
    std::unique_ptr<char[]> residualFlags;
    bool complete = false;
};

// Obtains the five blocks in order, zero-filled, and points the table, the
// distribution and the row result at them. Stops at the first block it cannot
// obtain (a table larger than one block, that is more than 16,384 cells, or
// memory that cannot be had) and then leaves the three views as they were.
// Returns storage.complete: whether all five blocks were obtained.
[[nodiscard]] bool setUpWorkingStorage(const JobSettings& settings, WorkingStorage& storage,
                                       FrequencyTable& table, ComparisonDistribution& distribution,
                                       RowTestResult& result);

}  // namespace peltovar
