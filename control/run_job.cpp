// The run sequence.
#include "control/run_job.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/chi_square_tail.h"
#include "analysis/comparison_distribution.h"
#include "analysis/critical_values.h"
#include "analysis/frequency_table.h"
#include "analysis/p_adjust.h"
#include "analysis/row_figures.h"
#include "analysis/row_test.h"
#include "analysis/simulated_p_value.h"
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
#include "report/html_page.h"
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
    if (undefinedColumn == 0) {
        if (expectedBelowFive(result) > 0) warnings.smallExpectedRows.note(result.row);
        return;
    }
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

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

// The draws of one row are made in parts of about this many binomial draws,
// a signal that asks the run to end being looked for after each part: a
// small fraction of a second.
constexpr std::int64_t DRAWS_PER_PART = std::int64_t{1} << 20;

// The Monte Carlo p-value of the row of `result` from `tables` tables, with
// the draws going on from `engine`. A signal during the draws ends the run as
// during a write to the CSV file `csvFileName`, which they are for.
double simulateRow(RecordIo& io, std::string_view csvFileName,
                   const ComparisonDistribution& distribution, const RowTestResult& result,
                   std::int64_t tables, std::mt19937_64& engine) {
    const SimulatedRow row = prepareSimulatedRow(distribution.probabilities, result.expected,
                                                 result.columnCount, result.rowTotal,
                                                 result.chiSquare);
    const std::int64_t tablesPerPart = DRAWS_PER_PART / result.columnCount + 1;
    std::int64_t atLeast = 0;
    for (std::int64_t done = 0; done < tables; done += tablesPerPart) {
        const std::int64_t part = tables - done < tablesPerPart ? tables - done : tablesPerPart;
        atLeast += countSimulatedAtLeast(row, part, engine);
        io.endIfInterrupted(csvFileName);
    }
    return simulatedPValue(atLeast, tables);
}

// The figures across the rows that the CSV file of --csv and the page of
// --html need, once the last row has been tested: the adjustments, then the
// draws of --simulate, row by row from one seed. A signal during the draws
// ends the run as a WRITE to the CSV file, or to the page without one.
void computeRowFigures(RecordIo& io, const CommandLine& commandLine, const FrequencyTable& table,
                       const ComparisonDistribution& distribution, double critical05,
                       RowTestResult& result, CsvRowStorage& rows) {
    const std::int32_t rowCount = table.rowCount;
    adjustHolm(rows.pValues, rowCount, rows.order, rows.holm);
    adjustBenjaminiHochberg(rows.pValues, rowCount, rows.order, rows.benjaminiHochberg);
    if (commandLine.simulatedTables == 0) return;
    const std::string_view drawsFor = commandLine.csvFileName.empty() ? commandLine.htmlFileName
                                                                      : commandLine.csvFileName;
    std::mt19937_64 engine(commandLine.seed);
    for (std::int32_t row = 1; row <= rowCount; ++row) {
        double& simulated = rows.simulated[row - 1];
        simulated = NONE;
        if (std::isnan(rows.pValues[row - 1])) continue;
        testRow(table, distribution, critical05, row, result);
        if (hasNegativeFrequency(result)) continue;
        simulated = simulateRow(io, drawsFor, distribution, result, commandLine.simulatedTables,
                                engine);
    }
}

// The CSV file of --csv, written once the last row has been tested and its
// figures across the rows computed, as its adjusted p-values need every row;
// only then the file opened, created or cut, so that a run that ends before
// (a run-time error, a signal during the draws) leaves an existing one as it
// was; an opening that fails is a run-time error. Each of its lines is one
// write statement, and a signal ends the run only between statements, the
// closing writing out the unit's buffer: it leaves complete lines only. The
// rows are tested again for their lines, as the row test's result holds one
// row.
void writeCsvFile(RecordIo& io, const CommandLine& commandLine, const FrequencyTable& table,
                  const ComparisonDistribution& distribution, double critical05,
                  RowTestResult& result, CsvRowStorage& rows) {
    const std::int32_t rowCount = table.rowCount;
    const std::int32_t degreesOfFreedom = table.columnCount - 1;
    const bool simulates = commandLine.simulatedTables > 0;
    std::string line;
    io.openUnit(CSV_UNIT, commandLine.csvFileName, OpenStatus::UNKNOWN);
    writeCsvHeader(io, table.columnCount, simulates, line);
    CsvRowFigures figures;
    figures.simulatedColumn = simulates;
    for (std::int32_t row = 1; row <= rowCount; ++row) {
        const std::size_t at = static_cast<std::size_t>(row - 1);
        testRow(table, distribution, critical05, row, result);
        const bool hasPValue = !std::isnan(rows.pValues[at]);
        figures.pHolm = rows.holm[at];
        figures.qBh = rows.benjaminiHochberg[at];
        figures.minExpected = smallestExpected(result);
        figures.cellsBelowFive = expectedBelowFive(result);
        figures.effectW = effectSize(result);
        figures.pSimulated = simulates ? rows.simulated[at] : NONE;
        // A row without a p-value keeps the one of its chi-square (NaN, or 0
        // for an infinite one) in the p_value column.
        const double pValue = hasPValue ? rows.pValues[at]
                                        : chiSquareUpperTail(result.chiSquare, degreesOfFreedom);
        writeCsvRecord(io, table, result, degreesOfFreedom, pValue, figures, line);
    }
}

// The page of --html, after the CSV file: opened, created or cut only now,
// the way the CSV file is, and written line by line.
void writeHtmlFile(RecordIo& io, const CommandLine& commandLine, HtmlPageJob& page,
                   RowTestResult& result, const CsvRowStorage& rows) {
    page.pValues = rows.pValues;
    page.qBh = rows.benjaminiHochberg;
    page.pSimulated = commandLine.simulatedTables > 0 ? rows.simulated : nullptr;
    io.openUnit(HTML_UNIT, commandLine.htmlFileName, OpenStatus::UNKNOWN);
    writeHtmlPage(io, page, result);
}

[[noreturn]] void runSteps(RecordIo& io, Platform& platform, const CommandLine& commandLine) {
    JobSettings settings;
    RunWarnings warnings;
    int tableUnit = 0;

    // The names of the CSV file and the page are kept for them from the start,
    // however late they are opened: no other unit of the run may destroy them.
    if (!commandLine.csvFileName.empty()) io.reserveUnitName(CSV_UNIT, commandLine.csvFileName);
    if (!commandLine.htmlFileName.empty()) io.reserveUnitName(HTML_UNIT, commandLine.htmlFileName);
    writeBanner(io, CONSOLE_UNIT);
    io.openUnit(ECHO_UNIT, "PELTECHO.FIL", OpenStatus::UNKNOWN);
    io.openUnit(RESULTS_UNIT, "PELTOVAR.RES", OpenStatus::UNKNOWN);
    runDialog(io, settings, tableUnit);
    if (settings.rowCount > LARGEST_SHOWN_ROW_NUMBER) {
        warnings.rowsBeyondRowNumbers = settings.rowCount;
    }

    const LocalDateTime runTime = platform.localDateTime();
    writeListingHead(io, runTime);
    writeJobSummary(io, settings);

    WorkingStorage storage;
    const bool writesCsv = !commandLine.csvFileName.empty();
    const bool writesHtml = !commandLine.htmlFileName.empty();
    const bool needsRowFigures = writesCsv || writesHtml;
    std::unique_ptr<CsvRowStorage> csvRows;
    FrequencyTable table;
    ComparisonDistribution distribution;
    RowTestResult result;
    if (!setUpWorkingStorage(settings, storage, table, distribution, result)) {
        writeTableTooLarge(io, settings.rowCount, settings.columnCount);
        io.stopRun(TABLE_TOO_LARGE_STOP, FATAL_STOP_STATUS);
    }
    if (needsRowFigures) csvRows.reset(new CsvRowStorage);
    const std::int32_t degreesOfFreedom = settings.columnCount - 1;
    const double critical05 = criticalValue(ALPHA_05, degreesOfFreedom);

    readDistribution(io, settings, distribution);
    // The page shows the distribution as given as well as the proportions.
    std::array<double, MAX_CATEGORIES> givenDistribution{};
    if (writesHtml)
        std::copy(distribution.probabilities, distribution.probabilities + distribution.count,
                  givenDistribution.begin());
    const DistributionVerdict verdict =
        prepareDistribution(settings.distributionKind, distribution);
    actOnDistribution(io, verdict, distribution);
    writeDistribution(io, distribution);

    std::vector<std::uint8_t> formatStorage;
    readTable(io, settings, tableUnit, table, formatStorage, warnings);

    writeCriticalValues(io, critical05, criticalValue(ALPHA_01, degreesOfFreedom),
                        degreesOfFreedom);
    writeResultsHeading(io, settings.columnCount);
    for (std::int32_t row = 1; row <= settings.rowCount; ++row) {
        testRow(table, distribution, critical05, row, result);
        noteRowTested(warnings, distribution, result);
        writeRowResult(io, table, result);
        writeResultsRecord(io, result);
        if (needsRowFigures) {
            csvRows->pValues[row - 1] =
                firstUndefinedColumn(result) == 0
                    ? chiSquareUpperTail(result.chiSquare, degreesOfFreedom)
                    : NONE;
        }
    }
    if (needsRowFigures)
        computeRowFigures(io, commandLine, table, distribution, critical05, result, *csvRows);
    if (writesCsv) {
        writeCsvFile(io, commandLine, table, distribution, critical05, result, *csvRows);
    }
    if (writesHtml) {
        HtmlPageJob page;
        page.settings = &settings;
        page.runTime = runTime;
        page.givenDistribution = givenDistribution.data();
        page.distribution = &distribution;
        page.table = &table;
        page.critical05 = critical05;
        page.critical01 = criticalValue(ALPHA_01, degreesOfFreedom);
        writeHtmlFile(io, commandLine, page, result, *csvRows);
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
    if (const int status = checkOutputFileNames(platform, commandLine)) return status;
    try {
        RecordIo io(platform, std::move(commandLine.fileNames));
        try {
            runSteps(io, platform, commandLine);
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
