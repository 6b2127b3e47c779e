// The messages of the program's own checks: on the size of the table, on the
// working storage and on the comparison distribution.
#pragma once

#include <cstdint>

namespace peltovar {

class RecordIo;

// Each writes its records to CONSOLE_UNIT, then the same to LISTING_UNIT, and
// returns; the caller changes the rows, goes on or stops the run.

// The warning for 0 or fewer rows.
void writeRowsWarning(RecordIo& io);
// The fatal message for more than MAX_CATEGORIES columns, with the maintainer's address.
void writeTooManyColumns(RecordIo& io, std::int32_t columnCount);
// The fatal message for fewer than 2 columns.
void writeTooFewColumns(RecordIo& io);

// The fatal message of a table the working storage cannot hold, with its rows
// (I11) and columns (I3).
void writeTableTooLarge(RecordIo& io, std::int32_t rowCount, std::int32_t columnCount);

// The fatal message for probabilities off by the fatal tolerance or more, and
// the warning for those off by more than the warning tolerance; each ends with
// `differenceFromOne` edited F6.3.
void writeDistributionFatal(RecordIo& io, double differenceFromOne);
void writeDistributionWarning(RecordIo& io, double differenceFromOne);
// The fatal message for frequencies that add up to 0.
void writeZeroFrequencies(RecordIo& io);

}  // namespace peltovar
