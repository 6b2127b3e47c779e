// Reading one row of 20 integers: the free-format reader alone (taking the
// bytes one by one, and scanning them in place in blocks as a unit's buffer
// offers them), and free-format and formatted (20I6) READ statements through
// the engine from a data file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "recordio/format_compiler.h"
#include "recordio/free_format_reader.h"
#include "recordio/item_descriptor.h"
#include "recordio/record_io.h"

namespace peltovar {
namespace {

using bench::COLUMNS;

constexpr int DATA_UNIT_NUMBER = 9;
// Rows served in turn, so that the values vary from read to read.
constexpr int DISTINCT_ROWS = 16;

std::string rows(std::string (*row)(int)) {
    std::string text;
    for (int i = 1; i <= DISTINCT_ROWS; ++i) text += row(i);
    return text;
}

// Records served over and over in blocks of 1,024 bytes, offered to be
// scanned in place as a unit's buffer offers them.
class BufferedCyclingSource : public InputSource {
public:
    static constexpr std::size_t BLOCK_SIZE = 1024;

    explicit BufferedCyclingSource(std::string records) : text_(std::move(records)) {}
    int nextInputChar() override {
        if (position_ == blockEnd()) nextBlock();
        return static_cast<unsigned char>(text_[position_++]);
    }
    void ungetInputChar() override { --position_; }
    void skipRestOfRecord() override {
        while (nextInputChar() != '\n') {
        }
    }
    [[noreturn]] void raise(int errorNumber) override { throw bench::ReadFailed(errorNumber); }
    std::string_view bufferedBytes() override {
        if (position_ == blockEnd()) nextBlock();
        return std::string_view(text_).substr(position_, blockEnd() - position_);
    }
    void takeBuffered(std::size_t count) override { position_ += count; }

private:
    std::size_t blockEnd() const { return std::min(blockStart_ + BLOCK_SIZE, text_.size()); }
    void nextBlock() {
        blockStart_ = blockEnd() == text_.size() ? 0 : blockEnd();
        position_ = blockStart_;
    }

    std::string text_;
    std::size_t blockStart_ = 0;
    std::size_t position_ = 0;
};

// The reader over an in-memory source. Argument: 1 passes the row as one item
// of 20 elements, 0 as 20 items of one element (as the table is read).
template <typename Source>
void freeFormatReaderRow(benchmark::State& state) {
    Source source(rows(bench::freeFormatRow));
    FreeFormatReader reader;
    std::int32_t row[COLUMNS] = {};
    const bool oneItem = state.range(0) != 0;
    try {
        for (auto _ : state) {
            reader.begin(source);
            if (oneItem) {
                ItemDescriptor item = ItemDescriptor::integer(row, COLUMNS);
                reader.transfer({&item, 1});
            } else {
                for (std::int32_t& cell : row) {
                    ItemDescriptor item = ItemDescriptor::integer(&cell);
                    reader.transfer({&item, 1});
                }
            }
            reader.end();
            benchmark::DoNotOptimize(row);
        }
    } catch (const bench::ReadFailed& e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations() * COLUMNS);
    state.SetLabel(oneItem ? "one item" : "20 items");
}

// The bytes taken one by one (the general scan).
void BM_FreeFormatReaderRow(benchmark::State& state) {
    freeFormatReaderRow<bench::CyclingSource>(state);
}
BENCHMARK(BM_FreeFormatReaderRow)->ArgName("oneItem")->Arg(0)->Arg(1);

// The bytes scanned in place, as from a unit's buffer.
void BM_FreeFormatReaderRowInPlace(benchmark::State& state) {
    freeFormatReaderRow<BufferedCyclingSource>(state);
}
BENCHMARK(BM_FreeFormatReaderRowInPlace)->ArgName("oneItem")->Arg(0)->Arg(1);

// One READ statement of a table row through the engine, the cells passed as
// one item, as the table reader passes them.
template <typename Begin, typename End>
void readRows(benchmark::State& state, bench::CyclingPlatform& platform, Begin begin, End end) {
    std::int32_t row[COLUMNS] = {};
    try {
        RecordIo io(platform);
        io.openUnit(DATA_UNIT_NUMBER, "TABLE.DAT", OpenStatus::OLD);
        for (auto _ : state) {
            ItemDescriptor cells = ItemDescriptor::integer(row, COLUMNS);
            begin(io, cells);
            end(io);
            benchmark::DoNotOptimize(row);
        }
    } catch (const RunEnded&) {
        state.SkipWithError(platform.standardError.c_str());
    }
    state.SetItemsProcessed(state.iterations() * COLUMNS);
}

void BM_FreeReadRowFromFile(benchmark::State& state) {
    bench::CyclingPlatform platform("TABLE.DAT", rows(bench::freeFormatRow));
    readRows(
        state, platform,
        [](RecordIo& io, ItemDescriptor& item) { io.beginFreeRead(DATA_UNIT_NUMBER, {&item, 1}); },
        [](RecordIo& io) { io.endFreeRead(); });
}
BENCHMARK(BM_FreeReadRowFromFile);

// The data format as the job holds it: 40 characters, blank-padded.
const std::string ROW_FORMAT = std::string("(20I6)") + std::string(34, ' ');

// Argument: 1 compiles the format before every row; 0 compiles it once, as
// the table reader does.
void BM_FormattedReadRowFromFile(benchmark::State& state) {
    bench::CyclingPlatform platform("TABLE.DAT", rows(bench::fixedFieldRow));
    std::vector<std::uint8_t> program;
    compileFormat(ROW_FORMAT, program);
    const bool compileEachRow = state.range(0) != 0;
    readRows(
        state, platform,
        [&](RecordIo& io, ItemDescriptor& item) {
            if (compileEachRow) compileFormat(ROW_FORMAT, program);
            io.beginFormattedRead(DATA_UNIT_NUMBER, program, {&item, 1});
        },
        [](RecordIo& io) { io.endFormattedRead(); });
    state.SetLabel(compileEachRow ? "compiled every row" : "compiled once");
}
BENCHMARK(BM_FormattedReadRowFromFile)->ArgName("compileEachRow")->Arg(0)->Arg(1);

}  // namespace
}  // namespace peltovar
