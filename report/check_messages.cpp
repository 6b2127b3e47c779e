// The messages of the program's own checks.
#include "report/check_messages.h"

#include "build_settings.h"
#include "job/job_settings.h"
#include "job/unit_plan.h"
#include "recordio/record_io.h"
#include "report/formats.h"
#include "report/screen_and_listing.h"

namespace peltovar {

namespace {

// A message without values, to the console and then to the listing.
void writeToBoth(RecordIo& io, BuiltInFormat format) {
    // The lambda runs once per unit, so each unit gets a complete write statement of its own,
    // begun and ended before the next unit's starts.
    toScreenAndListing(CONSOLE_UNIT, [&](int unit) {
        io.beginWrite(unit, builtInFormat(format));
        io.endWrite();
    });
}

// A message that ends with the difference from 1, to the console and then to the listing.
void writeDifferenceToBoth(RecordIo& io, BuiltInFormat format, double differenceFromOne) {
    toScreenAndListing(CONSOLE_UNIT, [&](int unit) {
        io.beginWrite(unit, builtInFormat(format));
        // Edited F6.3, so 0.0123 takes six columns as " 0.012", while -12.5 would need seven
        // ("-12.500") and comes out as six asterisks.
        io.putDouble(differenceFromOne);
        io.endWrite();
    });
}

}  // namespace

void writeRowsWarning(RecordIo& io) { writeToBoth(io, BuiltInFormat::ROWS_WARNING); }

void writeTooManyColumns(RecordIo& io, std::int32_t columnCount) {
    toScreenAndListing(CONSOLE_UNIT, [&](int unit) {
        io.beginWrite(unit, builtInFormat(BuiltInFormat::TOO_MANY_COLUMNS));
        // Items meet the format's descriptors in the order they are put: the count found, then the
        // limit. Both are integers, so swapping them would still compile but misstate the message.
        io.putInteger(columnCount);
        io.putInteger(MAX_CATEGORIES);
        io.putText(settings::MAINTAINER_EMAIL);
        io.endWrite();
    });
}

void writeTooFewColumns(RecordIo& io) { writeToBoth(io, BuiltInFormat::TOO_FEW_COLUMNS); }

void writeTableTooLarge(RecordIo& io, std::int32_t rowCount, std::int32_t columnCount) {
    toScreenAndListing(CONSOLE_UNIT, [&](int unit) {
        io.beginWrite(unit, builtInFormat(BuiltInFormat::TABLE_TOO_LARGE));
        // Rows must come first: I11 holds any 32-bit value, but I3 only up to 999, so 1000 there
        // prints as "***".
        io.putInteger(rowCount);
        io.putInteger(columnCount);
        io.endWrite();
    });
}

// Tests no tolerance itself; the caller has already chosen between this and the warning.
void writeDistributionFatal(RecordIo& io, double differenceFromOne) {
    writeDifferenceToBoth(io, BuiltInFormat::DISTRIBUTION_FATAL, differenceFromOne);
}

void writeDistributionWarning(RecordIo& io, double differenceFromOne) {
    writeDifferenceToBoth(io, BuiltInFormat::DISTRIBUTION_WARNING, differenceFromOne);
}

void writeZeroFrequencies(RecordIo& io) { writeToBoth(io, BuiltInFormat::ZERO_FREQUENCIES); }

}  // namespace peltovar
