// The warnings at the normal end of a run: one line each on standard error,
// after the console's last line and before the stop message.
#pragma once

#include <cstdint>

namespace peltovar {

class RecordIo;
struct RunWarnings;

// The largest row number that the three digits of a row-number field (the
// results table's, the results file's, the job summary's) can show; a larger
// one shows as three asterisks.
inline constexpr std::int32_t LARGEST_SHOWN_ROW_NUMBER = 999;

// Hands the stop one line per warning that `warnings` holds, in a fixed
// order: data left unread, long lines, negative frequencies, untested rows,
// row numbers beyond three digits, expected frequencies below 5.
// Each line begins with "peltovar: warning: ". Nothing is written when
// `warnings` holds none; the stop that follows writes them.
void writeRunWarnings(RecordIo& io, const RunWarnings& warnings);

}  // namespace peltovar
