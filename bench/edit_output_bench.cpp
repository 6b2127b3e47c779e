// Output editing: F and I fields of the report's widths, list-directed fields
// of an echo record.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <span>

#include "recordio/edit_output.h"

namespace peltovar {
namespace {

// Doubles of the kinds the report edits, one set per kind.
const double RESIDUALS[] = {-0.0034, 0.1250000001, -1.9599, 2.3456, -0.5,   0.049999,
                            3.0,     -2.99999,     0.0,     -0.0,   1.23e-5, -12.3456};
// Expected frequencies: row totals spread by the distribution's proportions.
const double EXPECTED[] = {45.678912345, 123.45678901, 9.8765432109, 311.11111111,
                           27.272727273, 600.0,        0.33333333333, 88.888888889,
                           15.384615385, 250.52631579, 71.428571429,  4.1666666667};
// Values whose 16 significant digits end in a 5 just after the last digit shown.
const double TIES[] = {2.675,  0.125,   1.005,  0.0005,  12.3455, -2.675,
                       0.285,  1.0005,  99.995, -0.125,  0.0625,  3.14159265358979};
// Values too wide for the narrower fields, some for every field.
const double LARGE[] = {12345.678,  987654.3,   1.0e7,      123456789.0, 1.0e15,  -99999.99,
                        4.2e9,      -7654321.0, 31415.9265, 1.0e22,      2.0e300, 65536.0};

const std::span<const double> VALUE_SETS[] = {RESIDUALS, EXPECTED, TIES, LARGE};
const char* const VALUE_SET_NAMES[] = {"residuals", "expected", "ties", "large"};

// Arguments: width, decimals, value set.
void editFixedFields(benchmark::State& state, DigitRoute route) {
    const auto w = static_cast<std::int32_t>(state.range(0));
    const auto d = static_cast<std::int32_t>(state.range(1));
    const std::span<const double> values = VALUE_SETS[state.range(2)];
    char scratch[FIELD_SCRATCH_SIZE];
    for (auto _ : state) {
        for (double v : values) {
            EditedField field = editFixed(v, w, d, 0, false, std::end(scratch), route);
            benchmark::DoNotOptimize(field);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
    state.SetLabel(VALUE_SET_NAMES[state.range(2)]);
}

void BM_EditFixed(benchmark::State& state) { editFixedFields(state, DigitRoute::fast); }
BENCHMARK(BM_EditFixed)
    ->ArgNames({"w", "d", "set"})
    ->ArgsProduct({{6}, {2}, {0, 1, 2, 3}})
    ->ArgsProduct({{8}, {2}, {0, 1, 2, 3}})
    ->ArgsProduct({{10}, {3}, {0, 1, 2, 3}})
    ->ArgsProduct({{6}, {3}, {0, 1, 2}})
    ->ArgsProduct({{5}, {2}, {0, 2}});

// The same fields by the digit generator's general conversion alone, which
// its fast cases stand in for.
void BM_EditFixedGeneral(benchmark::State& state) { editFixedFields(state, DigitRoute::general); }
BENCHMARK(BM_EditFixedGeneral)
    ->ArgNames({"w", "d", "set"})
    ->ArgsProduct({{6}, {2}, {0, 1, 2, 3}})
    ->ArgsProduct({{10}, {3}, {0, 1, 2, 3}});

const std::int32_t INTEGERS[] = {0,     7,      -42,    999,        12345,      -99999,
                                 20,    819,    100000, 2147483647, -2147483647 - 1, 314};

// Argument: width (m = 1).
void BM_EditInteger(benchmark::State& state) {
    const auto w = static_cast<std::int32_t>(state.range(0));
    char scratch[FIELD_SCRATCH_SIZE];
    for (auto _ : state) {
        for (std::int32_t v : INTEGERS) {
            EditedField field = editInteger(v, w, 1, false, std::end(scratch));
            benchmark::DoNotOptimize(field);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(INTEGERS)));
}
BENCHMARK(BM_EditInteger)->ArgName("w")->Arg(3)->Arg(6)->Arg(11);

// Row numbers and frequencies of a report, and the date fields.
const std::int32_t REPORT_INTEGERS[] = {1, 17, 204, 819, 0, 3, 127, 885, 51, 999, 12, 1997};

// Arguments: width, digits asked for (m).
void BM_EditIntegerReport(benchmark::State& state) {
    const auto w = static_cast<std::int32_t>(state.range(0));
    const auto m = static_cast<std::int32_t>(state.range(1));
    char scratch[FIELD_SCRATCH_SIZE];
    for (auto _ : state) {
        for (std::int32_t v : REPORT_INTEGERS) {
            EditedField field = editInteger(v, w, m, false, std::end(scratch));
            benchmark::DoNotOptimize(field);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::size(REPORT_INTEGERS)));
}
BENCHMARK(BM_EditIntegerReport)
    ->ArgNames({"w", "m"})
    ->Args({3, 1})
    ->Args({5, 1})
    ->Args({7, 1})
    ->Args({2, 2})
    ->Args({4, 4});

// The 20 values of one list-directed write of the distribution: as
// proportions (exponent form) or as frequencies (fixed form).
std::array<double, 20> listValues(bool proportions) {
    const double frequencies[20] = {3, 5, 8, 13, 21, 34, 55, 1, 2, 3,
                                    5, 8, 13, 21, 34, 55, 1, 2, 3, 5};
    double sum = 0.0;
    for (double f : frequencies) sum += f;
    std::array<double, 20> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = proportions ? frequencies[i] / sum : frequencies[i] * 1.5;
    }
    return values;
}

// Argument: 1 for proportions, 0 for frequencies.
void BM_ListDirectedDoubles20(benchmark::State& state) {
    const std::array<double, 20> values = listValues(state.range(0) != 0);
    char record[20 * LIST_DOUBLE_WIDTH];
    for (auto _ : state) {
        char* end = record;
        for (double v : values) {
            end += LIST_DOUBLE_WIDTH;
            EditedField field = editListDouble(v, end);
            benchmark::DoNotOptimize(field);
        }
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
    state.SetLabel(state.range(0) ? "proportions" : "frequencies");
}
BENCHMARK(BM_ListDirectedDoubles20)->ArgName("proportions")->Arg(1)->Arg(0);

// The echo record of one keyboard row: 20 list-directed integers.
void BM_ListDirectedIntegers20(benchmark::State& state) {
    char record[20 * LIST_INTEGER_WIDTH];
    for (auto _ : state) {
        char* end = record;
        for (std::int32_t v = 0; v < 20; ++v) {
            end += LIST_INTEGER_WIDTH;
            EditedField field = editListInteger(v * 53 - 17, end);
            benchmark::DoNotOptimize(field);
        }
        benchmark::DoNotOptimize(record);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}
BENCHMARK(BM_ListDirectedIntegers20);

}  // namespace
}  // namespace peltovar
