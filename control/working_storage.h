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

// The most rows a table can have: one column of the largest table.
inline constexpr std::int32_t MOST_ROWS =
    static_cast<std::int32_t>(MAX_BLOCK_BYTES / sizeof(std::int32_t));

// What the CSV file needs of every row before its first line is written,
// held for the most rows a table can have, so that a run obtains it once
// whatever its number of rows (only a run with --csv does). Not cleared: each
// row's elements are written before they are read.
struct CsvRowStorage {
    // The row's p-value, NaN for a row that has none (an expected frequency
    // that is not positive).
    double pValues[MOST_ROWS];
    double holm[MOST_ROWS];
    double benjaminiHochberg[MOST_ROWS];
    // The Monte Carlo p-value with --simulate, NaN for a row that has none.
    double simulated[MOST_ROWS];
    // Room for the order of the p-values.
    std::int32_t order[MOST_ROWS];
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
