// The first half of the report: banner, date and time line, job summary,
// comparison distribution and critical values.
#include "report/listing_header.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/comparison_distribution.h"
#include "build_settings.h"
#include "job/job_settings.h"
#include "job/unit_plan.h"
#include "recordio/error_catalogue.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"
#include "report/formats.h"
#include "report/screen_and_listing.h"

namespace peltovar {

namespace {

// The view covers all N characters of the field, with no search for a terminator, so any padding
// is part of the text. It points into the field itself and is valid only while the settings object
// is.
template <std::size_t N> std::string_view textOf(const std::array<char, N>& field) {
    return std::string_view(field.data(), N);
}

// Runs once per unit, so the choice between escaped and raw answers is made afresh each time: the
// screen can get \xNN forms while the listing keeps the bytes.
void writeSummaryTo(RecordIo& io, int unit, const JobSettings& settings) {
    // The answers as typed, except on a terminal: there a control character
    // of theirs is shown as \xNN, so that an answer file cannot send the
    // terminal its sequences. Files and redirected output keep the bytes.
    std::array<std::string_view, 4> answers = {
        textOf(settings.title), textOf(settings.inputFileName), textOf(settings.listingFileName),
        textOf(settings.dataFormat)};
    // Owns the escaped texts that the views in `answers` are redirected to. It is declared outside
    // the `if` because those views are still read by the putText calls further down.
    std::array<std::string, 4> shown;
    if (io.showsOnTerminal(unit)) {
        for (std::size_t i = 0; i < answers.size(); ++i) {
            shown[i] = escapeControlCharacters(answers[i]);
            answers[i] = shown[i];
        }
    }
    io.beginWrite(unit, builtInFormat(BuiltInFormat::JOB_SUMMARY));
    io.putText(answers[0]);
    io.putText(answers[1]);
    io.putText(answers[2]);
    // Items are handed over in the order the format consumes them, which is why the data format,
    // the fourth answer, waits until after the three integers.
    io.putInteger(settings.rowCount);
    io.putInteger(settings.columnCount);
    io.putInteger(settings.distributionKind);
    io.putText(answers[3]);
    io.endWrite();
}

void writeDistributionTo(RecordIo& io, int unit, const ComparisonDistribution& distribution) {
    io.beginWrite(unit, builtInFormat(BuiltInFormat::DISTRIBUTION));
    // The whole distribution goes out as one array item of `count` reals, so `probabilities` must
    // hold at least that many.
    io.putItem(ItemDescriptor::real(distribution.probabilities, distribution.count));
    io.endWrite();
}

}  // namespace

void writeBanner(RecordIo& io, int unit) {
    io.beginWrite(unit, builtInFormat(BuiltInFormat::BANNER));
    io.putText(settings::CREDIT_1);
    io.putText(settings::CREDIT_2);
    io.putText(settings::CREDIT_3);
    io.endWrite();
}

void writeDateTimeLine(RecordIo& io, int unit, const LocalDateTime& now) {
    io.beginWrite(unit, builtInFormat(BuiltInFormat::DATE_TIME_LINE));
    // All six parts are integers, so a swapped pair would still compile and print a wrong date;
    // the order is day, month, year, then the time.
    io.putInteger(now.day);
    io.putInteger(now.month);
    io.putInteger(now.year);
    io.putInteger(now.hour);
    io.putInteger(now.minute);
    io.putInteger(now.second);
    io.endWrite();
}

void writeListingHead(RecordIo& io, const LocalDateTime& now) {
    writeBanner(io, LISTING_UNIT);
    writeDateTimeLine(io, LISTING_UNIT, now);
    // The rule takes no items: beginning and ending the write is enough to put out the format's
    // own text.
    io.beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::DOUBLE_RULE));
    io.endWrite();
}

void writeJobSummary(RecordIo& io, const JobSettings& settings) {
    toScreenAndListing(CONSOLE_UNIT, [&](int unit) { writeSummaryTo(io, unit, settings); });
    io.beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::ECHO_FILE_NOTE));
    io.endWrite();
}

void writeDistribution(RecordIo& io, const ComparisonDistribution& distribution) {
    toScreenAndListing(CONSOLE_UNIT,
                       [&](int unit) { writeDistributionTo(io, unit, distribution); });
    io.beginWrite(LISTING_UNIT, builtInFormat(BuiltInFormat::PROBABILITY_SUM));
    // Prints the sum stored with the distribution; nothing is added up again here.
    io.putDouble(distribution.probabilitySum);
    io.endWrite();
}

void writeCriticalValues(RecordIo& io, double value05, double value01,
                         std::int32_t degreesOfFreedom) {
    toScreenAndListing(SCREEN_UNIT, [&](int unit) {
        io.beginWrite(unit, builtInFormat(BuiltInFormat::CRITICAL_VALUES));
        // Both values are doubles, so the compiler cannot catch an exchange: .05 comes first, then
        // .01.
        io.putDouble(value05);
        io.putDouble(value01);
        io.putInteger(degreesOfFreedom);
        io.endWrite();
    });
}

}  // namespace peltovar
