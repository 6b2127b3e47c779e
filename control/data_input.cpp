// Reading the comparison distribution and the table of frequencies.
#include "control/data_input.h"

#include <string_view>

#include "analysis/comparison_distribution.h"
#include "analysis/frequency_table.h"
#include "job/job_settings.h"
#include "job/run_warnings.h"
#include "job/unit_plan.h"
#include "recordio/format_compiler.h"
#include "recordio/record_io.h"
#include "report/formats.h"

namespace peltovar {

// Expects distribution.probabilities to point at room for columnCount values already, which
// setUpWorkingStorage arranges. The values are left as typed; runSteps calls prepareDistribution
// on them afterwards.
void readDistribution(RecordIo& io, const JobSettings& settings,
                      ComparisonDistribution& distribution) {
    // Kind 0 asks for frequencies on SCREEN_UNIT; any other answer asks for probabilities on
    // CONSOLE_UNIT.
    if (settings.distributionKind == 0) {
        io.beginWrite(SCREEN_UNIT, builtInFormat(BuiltInFormat::FREQUENCIES_PROMPT));
    } else {
        io.beginWrite(CONSOLE_UNIT, builtInFormat(BuiltInFormat::PROBABILITIES_PROMPT));
    }
    io.putInteger(settings.columnCount);
    io.endWrite();

    // A single descriptor spans the whole array, so one read statement takes all the values.
    ItemDescriptor values = ItemDescriptor::real(distribution.probabilities, settings.columnCount);
    io.beginFreeRead(KEYBOARD_UNIT, {&values, 1});
    io.endFreeRead();
    io.writeListDirected(ECHO_UNIT,
                         std::span<const double>(distribution.probabilities,
                                                 static_cast<std::size_t>(settings.columnCount)));
}

void readTable(RecordIo& io, const JobSettings& settings, int tableUnit, FrequencyTable& table,
               std::vector<std::uint8_t>& formatStorage, RunWarnings& warnings) {
    const std::int32_t rows = settings.rowCount;
    const std::int32_t columns = settings.columnCount;
    // Only the answer 1 reads from a file; every other answer is the keyboard.
    const bool keyboard = settings.dataSource != 1;
    const bool formatted = !keyboard && !settings.freeFormat;
    const std::int32_t rowStride = table.rowStrideBytes();
    // The user's format is compiled once: the text does not change from row
    // to row, and a fault of it is a mark in the program that each row's READ
    // meets where it met it before.
    if (formatted) {
        compileFormat(std::string_view(settings.dataFormat.data(), settings.dataFormat.size()),
                      formatStorage);
    }
    if (keyboard) {
        io.beginWrite(CONSOLE_UNIT, builtInFormat(BuiltInFormat::ROWS_PROMPT));
        io.putInteger(rows);
        io.putInteger(columns);
        io.endWrite();
    }
    for (std::int32_t i = 1; i <= rows; ++i) {
        if (keyboard) {
            io.beginWrite(CONSOLE_UNIT, builtInFormat(BuiltInFormat::ROW_PROMPT));
            io.putText("/ Row ");
            io.putInteger(i);
            io.putText(": ");
            io.endWrite();
        }
        // A row is one READ statement of one item: the row's cells, which lie
        // a column's length apart in the table.
        const ItemDescriptor cells = ItemDescriptor::integer(&table.at(i, 1), columns, rowStride);
        const int unit = keyboard ? KEYBOARD_UNIT : tableUnit;
        if (formatted) {
            io.beginFormattedRead(unit, formatStorage, {&cells, 1});
        } else {
            io.beginFreeRead(unit, {&cells, 1});
        }
        const ReadEnd found = formatted ? io.endFormattedRead() : io.endFreeRead();
        if (!formatted && found.skippedDataLine != 0) {
            // Values that no row took: after the last row of a data file they
            // are further data; before it, and on every line typed or
            // redirected on standard input (only the rest of a line already
            // read, as nothing is read ahead there), on a line that held the
            // whole row, values beyond those the row needs.
            if (!keyboard && i == rows) {
                warnings.furtherDataLine = found.skippedDataLine;
            } else if (found.skippedDataLine == found.firstLine) {
                warnings.longRowLines.note(found.skippedDataLine);
            }
        }
        if (keyboard) {
            std::int32_t row[MAX_CATEGORIES];
            for (std::int32_t j = 1; j <= columns; ++j) row[j - 1] = table.at(i, j);
            io.writeListDirected(
                ECHO_UNIT, std::span<const std::int32_t>(row, static_cast<std::size_t>(columns)));
        }
    }
    if (!keyboard) {
        warnings.dataFileName = std::string(io.unitFileName(tableUnit));
        warnings.rowsRead = rows;
        if (warnings.furtherDataLine == 0) warnings.furtherDataLine = io.findFurtherData(tableUnit);
    }
}

}  // namespace peltovar
