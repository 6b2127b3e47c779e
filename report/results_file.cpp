// The results file: one fixed-column record per row.
#include "report/results_file.h"

#include "analysis/row_test.h"
#include "job/unit_plan.h"
#include "recordio/record_io.h"
#include "report/formats.h"

namespace peltovar {

// Puts one record per call in the order row, chi-square, n frequencies, n residuals, so a row of 3
// columns fills six F10.3 fields; the 100 in the format keep up to 50 columns on one record.
void writeResultsRecord(RecordIo& io, const RowTestResult& result) {
    io.beginWrite(RESULTS_UNIT, builtInFormat(BuiltInFormat::RESULTS_RECORD));
    io.putInteger(result.row);
    io.putDouble(result.chiSquare);
    // The observed frequencies, then the residuals.
    io.putItem(ItemDescriptor::real(result.observed, result.columnCount));
    io.putItem(ItemDescriptor::real(result.residuals, result.columnCount));
    io.endWrite();
}

}  // namespace peltovar
