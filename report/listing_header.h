// The first half of the report: banner, date and time line, job summary,
// comparison distribution and critical values, on the console and in the listing.
#pragma once

#include <cstdint>

namespace peltovar {

class RecordIo;
struct ComparisonDistribution;
struct JobSettings;
struct LocalDateTime;

// The banner's thirteen records, with the three credit texts of the build, to `unit`.
void writeBanner(RecordIo& io, int unit);

// The date and time line (day-month-year ; hour:minute:second) to `unit`.
void writeDateTimeLine(RecordIo& io, int unit, const LocalDateTime& now);

// The head of the listing: the banner, the date and time line of `now`, and
// the double rule, all to LISTING_UNIT.
void writeListingHead(RecordIo& io, const LocalDateTime& now);

// The job summary to CONSOLE_UNIT, the same to LISTING_UNIT, then the note
// on reusing the echo file to LISTING_UNIT.
void writeJobSummary(RecordIo& io, const JobSettings& settings);

// The distribution to CONSOLE_UNIT, the same to LISTING_UNIT, then the sum of
// the probabilities to LISTING_UNIT.
void writeDistribution(RecordIo& io, const ComparisonDistribution& distribution);

// The critical values block (the .05 and .01 values, the degrees of freedom)
// to SCREEN_UNIT, then to LISTING_UNIT.
void writeCriticalValues(RecordIo& io, double value05, double value01,
                         std::int32_t degreesOfFreedom);

}  // namespace peltovar
