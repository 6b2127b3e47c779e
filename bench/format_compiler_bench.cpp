// Compiling a user's data format of 40 characters, as the table reader does
// before every row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "recordio/format_compiler.h"

namespace peltovar {
namespace {

// The data format answer fills 40 characters: a short format padded with
// blanks, or one that uses all 40.
constexpr std::string_view PADDED_FORMAT = "(20I6)                                  ";
constexpr std::string_view DENSE_FORMAT = "(I3,2X,4(I4,1X),T40,3I6/,BZ,2(I5,2X),I7)";
static_assert(PADDED_FORMAT.size() == 40 && DENSE_FORMAT.size() == 40);

const std::string_view FORMATS[] = {PADDED_FORMAT, DENSE_FORMAT};
const char* const FORMAT_NAMES[] = {"(20I6) padded", "dense"};

// Argument: the format. The program's storage is reused from one compilation
// to the next.
void BM_CompileUserFormat(benchmark::State& state) {
    const std::string_view text = FORMATS[state.range(0)];
    std::vector<std::uint8_t> program;
    for (auto _ : state) {
        compileFormat(text, program);
        benchmark::DoNotOptimize(program.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel(FORMAT_NAMES[state.range(0)]);
}
BENCHMARK(BM_CompileUserFormat)->ArgName("format")->Arg(0)->Arg(1);

// The same into a new program each time.
void BM_CompileUserFormatFresh(benchmark::State& state) {
    const std::string_view text = FORMATS[state.range(0)];
    for (auto _ : state) {
        std::vector<std::uint8_t> program = compileFormat(text);
        benchmark::DoNotOptimize(program.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.SetLabel(FORMAT_NAMES[state.range(0)]);
}
BENCHMARK(BM_CompileUserFormatFresh)->ArgName("format")->Arg(0)->Arg(1);

}  // namespace
}  // namespace peltovar
