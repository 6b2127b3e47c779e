// The CSV file: the header line and one line per row.
#include "report/csv_file.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "analysis/frequency_table.h"
#include "analysis/row_test.h"
#include "job/unit_plan.h"
#include "recordio/record_io.h"
#include "report/csv_fields.h"

namespace peltovar {

namespace {

// The widest fields: a 32-bit integer (-2147483648), a 64-bit integer and the
// shortest form of a double (-2.2250738585072014e-308); each field but the
// last is followed by its comma.
constexpr std::size_t INT32_FIELD = 11;
constexpr std::size_t INT64_FIELD = 20;
constexpr std::size_t DOUBLE_FIELD = 24;
// row, total, chi_square, df, p_value, flag.
constexpr std::size_t ROW_FIELDS_WIDTH =
    INT32_FIELD + INT64_FIELD + DOUBLE_FIELD + INT32_FIELD + DOUBLE_FIELD + 1 + 5;
// observed_j, expected_j, residual_j, residual_flag_j and their commas; wider
// than the four names of the header ("residual_flag_20" and the others).
constexpr std::size_t COLUMN_FIELDS_WIDTH = INT32_FIELD + DOUBLE_FIELD + DOUBLE_FIELD + 1 + 4;
// p_holm, q_bh, min_expected, cells_below_5, effect_w, p_simulated and their
// commas; wider than their names.
constexpr std::size_t FIGURE_FIELDS_WIDTH = 5 * DOUBLE_FIELD + INT32_FIELD + 6;

// The flag as a CSV field: the character, or nothing for no flag.
void appendFlag(std::string& line, char flag) {
    if (flag != NO_FLAG) line += flag;
}

// A double, or nothing for NaN: the field of a figure a row does not have.
void appendFigure(std::string& line, double value) {
    if (!std::isnan(value)) appendCsvDouble(line, value);
}

// The one place where a line of the CSV file is written: one record of its bytes.
void writeLine(RecordIo& io, std::string_view line) { io.writeRecord(CSV_UNIT, line); }

}  // namespace

void writeCsvHeader(RecordIo& io, std::int32_t columnCount, bool simulatedColumn,
                    std::string& line) {
    line.reserve(ROW_FIELDS_WIDTH +
                 COLUMN_FIELDS_WIDTH * static_cast<std::size_t>(columnCount > 0 ? columnCount : 0) +
                 FIGURE_FIELDS_WIDTH);
    line = "row,total,chi_square,df,p_value,flag";
    for (std::int32_t j = 1; j <= columnCount; ++j) {
        for (const std::string_view name : {",observed_", ",expected_", ",residual_", ",residual_flag_"}) {
            line += name;
            appendCsvInteger(line, j);
        }
    }
    line += ",p_holm,q_bh,min_expected,cells_below_5,effect_w";
    if (simulatedColumn) line += ",p_simulated";
    writeLine(io, line);
}

void writeCsvRecord(RecordIo& io, const FrequencyTable& table, const RowTestResult& result,
                    std::int32_t degreesOfFreedom, double pValue, const CsvRowFigures& figures,
                    std::string& line) {
    line.clear();
    appendCsvInteger(line, result.row);
    line += ',';
    appendCsvInteger(line, result.rowTotal);
    line += ',';
    appendCsvDouble(line, result.chiSquare);
    line += ',';
    appendCsvInteger(line, degreesOfFreedom);
    line += ',';
    appendCsvDouble(line, pValue);
    line += ',';
    appendFlag(line, result.chiSquareFlag);
    for (std::int32_t j = 1; j <= result.columnCount; ++j) {
        const std::size_t cell = static_cast<std::size_t>(j - 1);
        line += ',';
        appendCsvInteger(line, table.at(result.row, j));
        line += ',';
        appendCsvDouble(line, result.expected[cell]);
        line += ',';
        appendCsvDouble(line, result.residuals[cell]);
        line += ',';
        appendFlag(line, result.residualFlags[cell]);
    }
    line += ',';
    appendFigure(line, figures.pHolm);
    line += ',';
    appendFigure(line, figures.qBh);
    line += ',';
    appendCsvDouble(line, figures.minExpected);
    line += ',';
    appendCsvInteger(line, figures.cellsBelowFive);
    line += ',';
    appendCsvDouble(line, figures.effectW);
    if (figures.simulatedColumn) {
        line += ',';
        appendFigure(line, figures.pSimulated);
    }
    writeLine(io, line);
}

}  // namespace peltovar
