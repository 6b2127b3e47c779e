// The second half of the report: the results heading, each row's lines, the
// closing rule with the legend and the note on the results file, and the
// closing records.
#pragma once

#include <cstdint>

namespace peltovar {

class RecordIo;
struct FrequencyTable;
struct RowTestResult;

// The compact heading for 5 columns or fewer, the block heading for more; to
// SCREEN_UNIT, then to LISTING_UNIT.
void writeResultsHeading(RecordIo& io, std::int32_t columnCount);

// The lines of the row just tested: in the compact layout the row line to
// SCREEN_UNIT and to LISTING_UNIT; in the block layout the frequency and the
// residual block to SCREEN_UNIT, then both to LISTING_UNIT. The frequencies
// come from `table`, everything else from `result`.
void writeRowResult(RecordIo& io, const FrequencyTable& table, const RowTestResult& result);

// To LISTING_UNIT: the closing rule of the layout, the legend and the note on
// the results file; then the closing records to LISTING_UNIT and CONSOLE_UNIT.
void writeResultsTrailer(RecordIo& io, std::int32_t columnCount);

}  // namespace peltovar
