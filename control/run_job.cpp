// The run sequence.
#include "control/run_job.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "analysis/chi_square_tail.h"
#include "analysis/comparison_distribution.h"
#include "analysis/critical_values.h"
#include "analysis/frequency_table.h"
#include "analysis/row_test.h"
#include "control/command_line.h"
#include "control/data_input.h"
#include "control/dialog.h"
#include "control/working_storage.h"
#include "job/fatal_stops.h"
#include "job/job_settings.h"
#include "job/run_warnings.h"
#include "job/unit_plan.h"
#include "recordio/error_catalogue.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"
#include "report/check_messages.h"
#include "report/csv_file.h"
#include "report/listing_header.h"
#include "report/results_file.h"
#include "report/results_table.h"
#include "report/run_warnings.h"

namespace peltovar {

namespace {

// The run goes on after what preparing the distribution found, with the
// warning if there is one, or stops after the fatal message.
void actOnDistribution(RecordIo& io, DistributionVerdict verdict,
                       const ComparisonDistribution& distribution) {
    switch (verdict) {
    case DistributionVerdict::PROPORTIONS:
    case DistributionVerdict::WITHIN_TOLERANCE:
        return;
    case DistributionVerdict::WARNING:
        writeDistributionWarning(io, distribution.differenceFromOne);
        return;
    case DistributionVerdict::FATAL:
        writeDistributionFatal(io, distribution.differenceFromOne);
        io.stopRun(DISTRIBUTION_STOP, FATAL_STOP_STATUS);
    case DistributionVerdict::ZERO_FREQUENCIES:
        writeZeroFrequencies(io);
        io.stopRun(DISTRIBUTION_STOP, FATAL_STOP_STATUS);
    }
}

// Notes what the row just tested gives the warnings: a negative frequency,
// and an expected frequency that is not positive with its cause for the first
// such row. A column of probability zero is named first, as it makes every
// row untestable; a row total of zero or below comes next; what is left is a
// column of negative probability.
void noteRowTested(RunWarnings& warnings, const ComparisonDistribution& distribution,
                   const RowTestResult& result) {
    if (hasNegativeFrequency(result)) warnings.negativeFrequencies.note(result.row);
    const std::int32_t undefinedColumn = firstUndefinedColumn(result);
    if (undefinedColumn == 0) return;
    if (warnings.untestedRows.count == 0) {
        if (const std::int32_t zero = firstZeroProbability(distribution); zero != 0) {
            warnings.untestedCause = UntestedCause::ZERO_PROBABILITY;
            warnings.untestedColumn = zero;
        } else if (result.rowTotal == 0) {
            warnings.untestedCause = UntestedCause::ZERO_TOTAL;
        } else if (result.rowTotal < 0) {
            warnings.untestedCause = UntestedCause::NEGATIVE_TOTAL;
        } else {
            warnings.untestedCause = UntestedCause::NEGATIVE_PROBABILITY;
            warnings.untestedColumn = undefinedColumn;
        }
    }
    warnings.untestedRows.note(result.row);
}

// csvFileName: the file of --csv FILE, or empty.
[[noreturn]] void runSteps(RecordIo& io, Platform& platform, const std::string& csvFileName) {
    JobSettings settings;
    RunWarnings warnings;
    int tableUnit = 0;

    // The CSV file's name is kept for it from the start, however late it is
    // opened: no other unit of the run may destroy the file.
    if (!csvFileName.empty()) io.reserveUnitName(CSV_UNIT, csvFileName);
    writeBanner(io, CONSOLE_UNIT);
    io.openUnit(ECHO_UNIT, "PELTECHO.FIL", OpenStatus::UNKNOWN);
    io.openUnit(RESULTS_UNIT, "PELTOVAR.RES", OpenStatus::UNKNOWN);
    runDialog(io, settings, tableUnit);
    if (settings.rowCount > LARGEST_SHOWN_ROW_NUMBER) {
        warnings.rowsBeyondRowNumbers = settings.rowCount;
    }

    writeListingHead(io, platform.localDateTime());
    writeJobSummary(io, settings);

    WorkingStorage storage;
    FrequencyTable table;
    ComparisonDistribution distribution;
    RowTestResult result;
    if (!setUpWorkingStorage(settings, storage, table, distribution, result)) {
        writeTableTooLarge(io, settings.rowCount, settings.columnCount);
        io.stopRun(TABLE_TOO_LARGE_STOP, FATAL_STOP_STATUS);
    }
    const std::int32_t degreesOfFreedom = settings.columnCount - 1;
    const double critical05 = criticalValue(ALPHA_05, degreesOfFreedom);

    readDistribution(io, settings, distribution);
    const DistributionVerdict verdict =
        prepareDistribution(settings.distributionKind, distribution);
    actOnDistribution(io, verdict, distribution);
    writeDistribution(io, distribution);

    std::vector<std::uint8_t> formatStorage;
    readTable(io, settings, tableUnit, table, formatStorage, warnings);

    writeCriticalValues(io, critical05, criticalValue(ALPHA_01, degreesOfFreedom),
                        degreesOfFreedom);
    writeResultsHeading(io, settings.columnCount);
    // The CSV file is opened, created or cut as the first row is written, so
    // that a run that ends earlier leaves an existing one as it was; an
    // opening that fails ends the run before any row, with PELTOVAR.RES as it
    // was too. Each of its lines is one write statement, and the run can end
    // only between statements, the closing writing out the unit's buffer: an
    // end by a signal, a run-time error on another unit or the stop leaves
    // complete lines only.
    const bool writesCsv = !csvFileName.empty();
    std::string csvLine;
    if (writesCsv) {
        io.openUnit(CSV_UNIT, csvFileName, OpenStatus::UNKNOWN);
        writeCsvHeader(io, settings.columnCount, csvLine);
    }
    for (std::int32_t row = 1; row <= settings.rowCount; ++row) {
        testRow(table, distribution, critical05, row, result);
        noteRowTested(warnings, distribution, result);
        writeRowResult(io, table, result);
        writeResultsRecord(io, result);
        if (writesCsv) {
            writeCsvRecord(io, table, result, degreesOfFreedom,
                           chiSquareUpperTail(result.chiSquare, degreesOfFreedom), csvLine);
        }
    }
    writeResultsTrailer(io, settings.columnCount);
    // Only a run that gets this far shows its warnings.
    writeRunWarnings(io, warnings);
    io.stopRun();
}

// The run from the command line on; memory that runs out before the engine
// exists is runJob's.
int runJobOnce(Platform& platform) {
    CommandLine commandLine = readCommandLine(platform);
    if (commandLine.request != CommandLine::Request::runJob)
        return answerCommandLine(platform, commandLine);
    if (!commandLine.csvFileName.empty()) {
        if (const int status = checkCsvFileName(platform, commandLine.csvFileName)) return status;
    }
    try {
        RecordIo io(platform, std::move(commandLine.fileNames));
        try {
            runSteps(io, platform, commandLine.csvFileName);
        } catch (const std::bad_alloc&) {
            io.runTimeError(ERR_HEAP_EXHAUSTED);
        }
    } catch (const RunEnded& end) {
        return end.exitStatus;
    }
    return 0;
}

}  // namespace

int runJob(Platform& platform) {
    try {
        return runJobOnce(platform);
    } catch (const std::bad_alloc&) {
        // Memory ran out before the console existed, or while the report of
        // exhausted memory was made up.
        int error = 0;
        platform.writeBytes(STDERR_HANDLE, MEMORY_EXHAUSTED_REPORT.data(),
                            static_cast<long>(MEMORY_EXHAUSTED_REPORT.size()), error);
        return 1;
    }
}

}  // namespace peltovar
