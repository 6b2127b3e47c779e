// Reading the comparison distribution and the table of frequencies.
#pragma once

#include <cstdint>
#include <vector>

namespace peltovar {

class RecordIo;
struct JobSettings;
struct ComparisonDistribution;
struct FrequencyTable;
struct RunWarnings;

// Prompts for the columnCount values of the distribution, reads them in free
// format from KEYBOARD_UNIT and echoes them with one list-directed write.
void readDistribution(RecordIo& io, const JobSettings& settings,
                      ComparisonDistribution& distribution);

// Reads rows 1 to rowCount: typed at the keyboard with prompts and echo
// records (every data source answer but 1), or from tableUnit in free format
// or with the user's format, compiled into `formatStorage` before the first row.
// What a data file holds beyond the rows is noted in `warnings`: data after
// the last row, and (free format) lines with more values than their row took.
void readTable(RecordIo& io, const JobSettings& settings, int tableUnit, FrequencyTable& table,
               std::vector<std::uint8_t>& formatStorage, RunWarnings& warnings);

}  // namespace peltovar
