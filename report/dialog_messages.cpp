// The messages of the dialog's checks on the size of the table.
#include "report/dialog_messages.h"

#include "build_settings.h"
#include "control/job_settings.h"
#include "recordio/record_io.h"
#include "report/formats.h"

namespace peltovar {

// Runs one complete beginWrite/endWrite transfer per unit, so the console copy of a message is
// finished before the listing copy starts and the items are put anew for each unit.
void writeRowsWarning(RecordIo& io) {
    for (int unit : {CONSOLE_UNIT, LISTING_UNIT}) {
        io.beginWrite(unit, builtInFormat(BuiltInFormat::ROWS_WARNING));
        io.endWrite();
    }
}

void writeTooManyColumns(RecordIo& io, std::int32_t columnCount) {
    for (int unit : {CONSOLE_UNIT, LISTING_UNIT}) {
        io.beginWrite(unit, builtInFormat(BuiltInFormat::TOO_MANY_COLUMNS));
        // The items follow the I3, I2 and A fields of the format in that order; nothing here names
        // a field, so swapping the two integers would print a wrong message without an error.
        io.putInteger(columnCount);
        io.putInteger(MAX_CATEGORIES);
        io.putText(settings::MAINTAINER_EMAIL);
        io.endWrite();
    }
}

void writeTooFewColumns(RecordIo& io) {
    for (int unit : {CONSOLE_UNIT, LISTING_UNIT}) {
        io.beginWrite(unit, builtInFormat(BuiltInFormat::TOO_FEW_COLUMNS));
        io.endWrite();
    }
}

}  // namespace peltovar
