// The dialog and its echo records.
#include "control/dialog.h"

#include "job/fatal_stops.h"
#include "job/job_settings.h"
#include "job/unit_plan.h"
#include "recordio/record_io.h"
#include "report/check_messages.h"
#include "report/formats.h"

namespace peltovar {

namespace {

void prompt(RecordIo& io, BuiltInFormat which) {
    io.beginWrite(CONSOLE_UNIT, builtInFormat(which));
    io.endWrite();
}

// A text answer: one record of standard input into the field, blank-filled,
// then the same characters as one record of the echo file. Returns whether
// the answer was cut: characters other than blanks stood beyond the field.
template <std::size_t N> bool readText(RecordIo& io, std::array<char, N>& field) {
    ItemDescriptor item = ItemDescriptor::text(field.data(), static_cast<std::int32_t>(N));
    io.beginFormattedRead(CONSOLE_UNIT, builtInFormat(BuiltInFormat::TEXT_RECORD), {&item, 1});
    const bool cut = io.endFormattedRead().skippedDataLine != 0;
    io.beginWrite(ECHO_UNIT, builtInFormat(BuiltInFormat::TEXT_RECORD));
    io.putItem(item);
    io.endWrite();
    return cut;
}

// The further line of the report of an OPEN that fails on a name cut short.
std::string_view cutNameHint(bool cut) {
    static_assert(FILE_NAME_LENGTH == 80);
    static constexpr std::string_view HINT =
        "the answer was longer than 80 characters: the name was cut to its first 80";
    return cut ? HINT : std::string_view();
}

// A numeric answer: one free-format read of the integers, echoed by one
// list-directed write of the values as they stand after it.
void readIntegers(RecordIo& io, std::int32_t* first, std::int32_t* second) {
    ItemDescriptor items[2] = {ItemDescriptor::integer(first),
                               ItemDescriptor::integer(second ? second : first)};
    std::size_t count = second ? 2 : 1;
    io.beginFreeRead(CONSOLE_UNIT, {items, count});
    io.endFreeRead();
    std::int32_t values[2] = {*first, second ? *second : 0};
    io.writeListDirected(ECHO_UNIT, std::span<const std::int32_t>(values, count));
}

}  // namespace

void runDialog(RecordIo& io, JobSettings& settings, int& tableUnit) {
    prompt(io, BuiltInFormat::TITLE_PROMPT);
    readText(io, settings.title);

    prompt(io, BuiltInFormat::DATA_SOURCE_PROMPT);
    readIntegers(io, &settings.dataSource, nullptr);

    if (settings.dataSource == 1) {
        prompt(io, BuiltInFormat::INPUT_FILE_PROMPT);
        const bool cut = readText(io, settings.inputFileName);
        io.openUnit(DATA_UNIT,
                    std::string_view(settings.inputFileName.data(), settings.inputFileName.size()),
                    OpenStatus::OLD, cutNameHint(cut));
        tableUnit = DATA_UNIT;
    }

    prompt(io, BuiltInFormat::LISTING_FILE_PROMPT);
    const bool listingNameCut = readText(io, settings.listingFileName);
    io.openUnit(LISTING_UNIT,
                std::string_view(settings.listingFileName.data(), settings.listingFileName.size()),
                OpenStatus::UNKNOWN, cutNameHint(listingNameCut));

    prompt(io, BuiltInFormat::SIZE_PROMPT);
    readIntegers(io, &settings.rowCount, &settings.columnCount);

    if (settings.rowCount <= 0) {
        writeRowsWarning(io);
        settings.rowCount = 1;
    }
    if (settings.columnCount > MAX_CATEGORIES) {
        writeTooManyColumns(io, settings.columnCount);
        io.stopRun(TOO_MANY_COLUMNS_STOP, FATAL_STOP_STATUS);
    }
    if (settings.columnCount <= 1) {
        writeTooFewColumns(io);
        io.stopRun(TOO_FEW_COLUMNS_STOP, FATAL_STOP_STATUS);
    }

    prompt(io, BuiltInFormat::DISTRIBUTION_HEADING_PROMPT);
    prompt(io, BuiltInFormat::DISTRIBUTION_KIND_PROMPT);
    readIntegers(io, &settings.distributionKind, nullptr);

    prompt(io, BuiltInFormat::DATA_FORMAT_NOTE_PROMPT);
    prompt(io, BuiltInFormat::DATA_FORMAT_PROMPT);
    readText(io, settings.dataFormat);

    // A format is taken only when the answer begins with "("; anything else
    // (blank, a leading blank, 3I4) means free format.
    settings.freeFormat = settings.dataFormat[0] != '(';
    if (settings.freeFormat) settings.dataFormat = blankText<DATA_FORMAT_LENGTH>(" Free");
}

}  // namespace peltovar
