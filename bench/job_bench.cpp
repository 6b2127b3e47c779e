// A whole job of 819 rows by 20 columns in-process, on the in-memory platform,
// along each of the three ways of reading the table.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "control/run_job.h"
#include "tests/support/memory_platform.h"

namespace peltovar {
namespace {

using bench::TablePath;

const char* const PATH_NAMES[] = {"free format file", "(20I6) file", "keyboard"};

// Argument: the table path (0 free-format file, 1 user-format file, 2 keyboard).
void BM_WholeJob(benchmark::State& state) {
    const auto path = static_cast<TablePath>(state.range(0));
    const MemoryPlatform prepared = bench::wholeJob(path, bench::JOB_ROWS);
    for (auto _ : state) {
        state.PauseTiming();
        MemoryPlatform platform = prepared;
        state.ResumeTiming();
        int status = runJob(platform);
        if (status != 0) {
            state.SkipWithError(platform.standardError.c_str());
            break;
        }
        benchmark::DoNotOptimize(platform.standardOutput.data());
    }
    state.SetItemsProcessed(state.iterations() * bench::JOB_ROWS);
    state.SetLabel(PATH_NAMES[state.range(0)]);
}
BENCHMARK(BM_WholeJob)->ArgName("path")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace peltovar
