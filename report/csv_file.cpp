// The CSV file: the header line and one line per row.
#include "report/csv_file.h"

#include <cstddef>
#include <string_view>

#include "analysis/frequency_table.h"
#include "analysis/row_test.h"
#include "job/unit_plan.h"
#include "recordio/record_io.h"
#include "report/csv_fields.h"
#include "report/formats.h"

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

// The flag as a CSV field: the character, or nothing for no flag.
void appendFlag(std::string& line, char flag) {
    if (flag != NO_FLAG) line += flag;
}

void writeLine(RecordIo& io, std::string_view line) {
    io.beginWrite(CSV_UNIT, builtInFormat(BuiltInFormat::TEXT_RECORD));
    io.putText(line);
    io.endWrite();
}

}  // namespace

void writeCsvHeader(RecordIo& io, std::int32_t columnCount, std::string& line) {
    line.reserve(ROW_FIELDS_WIDTH +
                 COLUMN_FIELDS_WIDTH * static_cast<std::size_t>(columnCount > 0 ? columnCount : 0));
    line = "row,total,chi_square,df,p_value,flag";
    for (std::int32_t j = 1; j <= columnCount; ++j) {
        for (const std::string_view name : {",observed_", ",expected_", ",residual_", ",residual_flag_"}) {
            line += name;
            appendCsvInteger(line, j);
        }
    }
    writeLine(io, line);
}

void writeCsvRecord(RecordIo& io, const FrequencyTable& table, const RowTestResult& result,
                    std::int32_t degreesOfFreedom, double pValue, std::string& line) {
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
    writeLine(io, line);
}

}  // namespace peltovar
