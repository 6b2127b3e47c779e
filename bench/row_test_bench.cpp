// The row test of a table of 20 columns.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/comparison_distribution.h"
#include "analysis/critical_values.h"
#include "analysis/frequency_table.h"
#include "analysis/row_test.h"
#include "bench/bench_support.h"

namespace peltovar {
namespace {

using bench::COLUMNS;

// Rows tested in turn, so that totals and flags vary.
constexpr std::int32_t TABLE_ROWS = 64;

// Allocates and fills everything before the timed loop, so an iteration covers only the choice of
// a row and one testRow call.
void BM_TestRow20(benchmark::State& state) {
    std::vector<std::int32_t> cells(static_cast<std::size_t>(TABLE_ROWS * COLUMNS));
    FrequencyTable table{TABLE_ROWS, COLUMNS, cells.data()};
    for (std::int32_t i = 1; i <= TABLE_ROWS; ++i) {
        const std::vector<std::int32_t> row = bench::frequencyRow(i);
        for (std::int32_t j = 1; j <= COLUMNS; ++j) {
            table.at(i, j) = row[static_cast<std::size_t>(j - 1)];
        }
    }
    // The distribution 1, 2, ..., 20 as proportions.
    std::vector<double> probabilities;
    // The weights 1 to 20 add up to 20 * 21 / 2 = 210, so the proportions sum to 1 apart from
    // rounding. The divisor fits 20 columns only and must change with COLUMNS.
    for (int j = 1; j <= COLUMNS; ++j) probabilities.push_back(j / 210.0);
    ComparisonDistribution distribution{probabilities.data(), COLUMNS, 1.0, 0.0};
    std::vector<double> observed(COLUMNS), expected(COLUMNS), residuals(COLUMNS);
    std::vector<char> flags(COLUMNS);
    RowTestResult result;
    // The result gets bare pointers into the four vectors, which must therefore keep their size
    // and stay alive until the loop ends.
    result.observed = observed.data();
    result.expected = expected.data();
    result.residuals = residuals.data();
    result.residualFlags = flags.data();
    result.columnCount = COLUMNS;
    const double critical05 = criticalValue(ALPHA_05, COLUMNS - 1);

    std::int32_t row = 0;
    for (auto _ : state) {
        // Rows count from 1: the start value 0 gives row 1, and 64 % 64 + 1 leads from the last
        // row back to row 1.
        row = row % TABLE_ROWS + 1;
        testRow(table, distribution, critical05, row, result);
        benchmark::DoNotOptimize(result.chiSquare);
        // Makes the compiler treat the arrays written through the result's pointers as observed,
        // so those stores are not dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TestRow20);

}  // namespace
}  // namespace peltovar
