// The CSV file: the result of every row once more, with full precision and
// the exact p-value, as comma-separated values for statistics packages and
// spreadsheets.
#pragma once

#include <cstdint>
#include <string>

namespace peltovar {

class RecordIo;
struct FrequencyTable;
struct RowTestResult;

// Each line is one record of CSV_UNIT, its bytes written as they are by one
// routine of this file: a file-kind unit ends it with CR LF. The fields are ASCII
// numbers, flags and names, none of which holds a comma, a quote or a line
// end, so no field is quoted.
// `line` is the caller's room for the text of a line, reused from one line to
// the next.

// What a row's line gives after the columns of the test: the figures across
// the rows and the row's own.
struct CsvRowFigures {
    // p_holm and q_bh, NaN (an empty field) for a row that has no p-value.
    double pHolm = 0.0;
    double qBh = 0.0;
    // min_expected, cells_below_5, effect_w.
    double minExpected = 0.0;
    std::int32_t cellsBelowFive = 0;
    double effectW = 0.0;
    // Whether the line has the column p_simulated (--simulate), and its
    // value, NaN (an empty field) for a row that has none.
    bool simulatedColumn = false;
    double pSimulated = 0.0;
};

// The header line for a table of columnCount columns:
// row,total,chi_square,df,p_value,flag, then for j = 1 to columnCount
// observed_j,expected_j,residual_j,residual_flag_j, then
// p_holm,q_bh,min_expected,cells_below_5,effect_w and, when simulatedColumn,
// p_simulated. Reserves in `line` room for the longest line of such a table,
// so that no row allocates.
void writeCsvHeader(RecordIo& io, std::int32_t columnCount, bool simulatedColumn,
                    std::string& line);

// The line of the row just tested: its number and total as integers, the
// chi-square, the degrees of freedom and the p-value as given, the chi-square
// flag ("!", "*" or empty), and for each column the frequency from `table`
// as an integer, the expected frequency, the standardised residual and its
// flag ("#" or empty), then the fields of `figures`. Doubles in their
// shortest form that reads back to the same double, NaN as NaN (but as an
// empty field where `figures` says none), infinities as Inf and -Inf
// (report/csv_fields.h).
void writeCsvRecord(RecordIo& io, const FrequencyTable& table, const RowTestResult& result,
                    std::int32_t degreesOfFreedom, double pValue, const CsvRowFigures& figures,
                    std::string& line);

}  // namespace peltovar
