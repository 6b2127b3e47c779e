// The messages of the dialog's checks on the size of the table.
#pragma once

#include <cstdint>

namespace peltovar {

class RecordIo;

// Each writes its records to CONSOLE_UNIT, then the same to LISTING_UNIT; the
// caller changes the rows or stops the run.

// The warning for 0 or fewer rows.
void writeRowsWarning(RecordIo& io);
// The fatal message for more than MAX_CATEGORIES columns, with the maintainer's address.
void writeTooManyColumns(RecordIo& io, std::int32_t columnCount);
// The fatal message for fewer than 2 columns.
void writeTooFewColumns(RecordIo& io);

}  // namespace peltovar
