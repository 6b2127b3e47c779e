// The results table, legend and closing lines.
#include "report/results_table.h"

#include <string_view>

#include "analysis/frequency_table.h"
#include "analysis/row_test.h"
#include "job/unit_plan.h"
#include "recordio/record_io.h"
#include "report/formats.h"
#include "report/screen_and_listing.h"

namespace peltovar {

namespace {

// Five columns or fewer take one line per row; more take two blocks.
constexpr std::int32_t COMPACT_LAYOUT_COLUMNS = 5;

// The heading, the rows and the trailer each ask this separately, so they agree only if given the
// same column count. With 5 columns a row takes one line; with 6 it takes two blocks.
bool compactLayout(std::int32_t columnCount) { return columnCount <= COMPACT_LAYOUT_COLUMNS; }

void putChiSquare(RecordIo& io, const RowTestResult& result) {
    io.putDouble(result.chiSquare);
    // The flag is a single character without a terminator, so the view is given its length of 1
    // explicitly.
    io.putText(std::string_view(&result.chiSquareFlag, 1));
}

// The row's cells, one strided item.
void putFrequencies(RecordIo& io, const FrequencyTable& table, const RowTestResult& result) {
    // Column numbers start at 1 here, so this is the row's first cell. The stride in bytes then
    // leads from each cell to the same row's cell in the next column. The counts come from the
    // table as integers, not from `result.observed`.
    const std::int32_t* first = table.cells + table.cellIndex(result.row, 1);
    io.putItem(ItemDescriptor::integer(first, table.columnCount, table.rowStrideBytes()));
}

// Each residual is followed by its flag, a one-character element.
void putResidualPairs(RecordIo& io, const RowTestResult& result, std::int32_t columnCount) {
    // Elements alternate: residual 1, flag 1, residual 2, flag 2 and so on. Both arrays are given
    // the same count so that no residual is left without its flag.
    io.putInterleaved(ItemDescriptor::real(result.residuals, columnCount),
                      ItemDescriptor::characters(result.residualFlags, columnCount));
}

void writeRowLine(RecordIo& io, int unit, const FrequencyTable& table,
                  const RowTestResult& result) {
    // The format depends on the column count because the line's item count does: with 4 columns it
    // carries the row number, chi-square and its flag, 4 frequencies and 4 residual-flag pairs, 15
    // values in all.
    io.beginWrite(unit, compactRowFormat(table.columnCount));
    io.putInteger(result.row);
    putChiSquare(io, result);
    putFrequencies(io, table, result);
    putResidualPairs(io, result, table.columnCount);
    io.endWrite();
}

void writeFrequencyBlock(RecordIo& io, int unit, const FrequencyTable& table,
                         const RowTestResult& result) {
    io.beginWrite(unit, builtInFormat(BuiltInFormat::FREQUENCY_BLOCK));
    io.putInteger(result.row);
    putChiSquare(io, result);
    putFrequencies(io, table, result);
    io.endWrite();
}

void writeResidualBlock(RecordIo& io, int unit, const FrequencyTable& table,
                        const RowTestResult& result) {
    io.beginWrite(unit, builtInFormat(BuiltInFormat::RESIDUAL_BLOCK));
    // The row number is repeated so that the residuals can be matched to the frequency block
    // written before them.
    io.putInteger(result.row);
    putResidualPairs(io, result, table.columnCount);
    io.endWrite();
}

void writeWithoutItems(RecordIo& io, int unit, BuiltInFormat format) {
    io.beginWrite(unit, builtInFormat(format));
    io.endWrite();
}

}  // namespace

void writeResultsHeading(RecordIo& io, std::int32_t columnCount) {
    const BuiltInFormat heading =
        compactLayout(columnCount) ? BuiltInFormat::COMPACT_HEADING : BuiltInFormat::BLOCK_HEADING;
    toScreenAndListing(SCREEN_UNIT, [&](int unit) { writeWithoutItems(io, unit, heading); });
}

void writeRowResult(RecordIo& io, const FrequencyTable& table, const RowTestResult& result) {
    // The row's records on the screen, and the same records in the listing.
    static constexpr int LISTING[] = {LISTING_UNIT};
    // Until endCopies, writes go to SCREEN_UNIT alone and the listing gets its copy from them.
    // Writing to LISTING_UNIT in between as well would put the row there twice.
    io.beginCopies(SCREEN_UNIT, LISTING);
    if (compactLayout(table.columnCount)) {
        writeRowLine(io, SCREEN_UNIT, table, result);
    } else {
        writeFrequencyBlock(io, SCREEN_UNIT, table, result);
        writeResidualBlock(io, SCREEN_UNIT, table, result);
    }
    // Both layouts come through here, so the copying is ended before the next row or the trailer
    // is written.
    io.endCopies();
}

void writeResultsTrailer(RecordIo& io, std::int32_t columnCount) {
    writeWithoutItems(io, LISTING_UNIT,
                      compactLayout(columnCount) ? BuiltInFormat::COMPACT_CLOSING_RULE
                                                 : BuiltInFormat::BLOCK_CLOSING_RULE);

    io.beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::LEGEND));
    // The legend prints the constant itself, so its text follows any change to the limit.
    io.putDouble(RESIDUAL_LIMIT);
    io.endWrite();

    // The results file holds the observed frequencies and the residuals: 2n F10.3 fields.
    io.beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::RESULTS_FILE_NOTE));
    // With 4 columns this gives 8. The row number and chi-square that open each results record are
    // not counted.
    io.putInteger(2 * columnCount);
    io.endWrite();

    writeWithoutItems(io, LISTING_UNIT, BuiltInFormat::CLOSING_RECORDS);
    // Of the trailer, only these closing records also go to the console; the rule, legend and note
    // stay in the listing.
    writeWithoutItems(io, CONSOLE_UNIT, BuiltInFormat::CLOSING_RECORDS);
}

}  // namespace peltovar
