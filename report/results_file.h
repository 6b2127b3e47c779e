// The results file: one fixed-column record per row for other programs.
#pragma once

namespace peltovar {

class RecordIo;
struct RowTestResult;

// The record of the row just tested to RESULTS_UNIT: row number, chi-square,
// the observed frequencies and the standardised residuals, result.columnCount
// of each (as testRow leaves them).
void writeResultsRecord(RecordIo& io, const RowTestResult& result);

}  // namespace peltovar
