// The run's working storage.
#include "control/working_storage.h"

#include <new>

#include "job/job_settings.h"

namespace peltovar {

namespace {

template <typename T> bool obtain(std::unique_ptr<T[]>& block, std::int64_t elements) {
    std::int64_t bytes = elements * static_cast<std::int64_t>(sizeof(T));
    // A count of zero or less is refused like one that is too large. The limit itself passes: with
    // 20 columns, 819 rows make 16,380 cells (65,520 bytes) and fit, 820 rows make 16,400 and do
    // not.
    if (elements <= 0 || bytes > static_cast<std::int64_t>(MAX_BLOCK_BYTES)) return false;
    // Zero-filled, so that an element a read leaves null holds 0.
    block.reset(new (std::nothrow) T[static_cast<std::size_t>(elements)]());
    // The nothrow form of new gives null when memory runs out, so failure comes back as false, not
    // as an exception.
    return block != nullptr;
}

}  // namespace

bool setUpWorkingStorage(const JobSettings& settings, WorkingStorage& storage,
                         FrequencyTable& table, ComparisonDistribution& distribution,
                         RowTestResult& result) {
    std::int64_t rows = settings.rowCount;
    std::int64_t columns = settings.columnCount;
    // Blocks obtained before a failure stay owned by storage.
    storage.complete = obtain(storage.cells, rows * columns) &&
                       obtain(storage.observedAndResiduals, 2 * columns) &&
                       obtain(storage.probabilities, columns) &&
                       obtain(storage.expected, columns) &&
                       obtain(storage.residualFlags, columns);
    if (!storage.complete) return false;
    table.rowCount = settings.rowCount;
    table.columnCount = settings.columnCount;
    // The views hold plain pointers, valid only while storage keeps its blocks.
    table.cells = storage.cells.get();
    distribution.probabilities = storage.probabilities.get();
    distribution.count = settings.columnCount;
    result.observed = storage.observedAndResiduals.get();
    result.expected = storage.expected.get();
    // With 5 columns, elements 0 to 4 are observed and 5 to 9 residuals.
    result.residuals = result.observed + columns;
    result.residualFlags = storage.residualFlags.get();
    result.columnCount = settings.columnCount;
    return true;
}

}  // namespace peltovar
