// The comparison distribution: frequencies turned into proportions, or
// probabilities tested against the tolerances of their sum.
#pragma once

#include <cstdint>

namespace peltovar {

class RecordIo;

// A difference of the probabilities' sum from 1 of this much or more stops the run.
inline constexpr double FATAL_TOLERANCE = 0.05;
// A difference of more than this draws the warning.
inline constexpr double WARNING_TOLERANCE = 0.01;

// Exit status of the program's fatal stops on the distribution.
inline constexpr int DISTRIBUTION_FATAL_STATUS = 2;

// The stop message of both fatal stops on the distribution.
inline constexpr char DISTRIBUTION_STOP_MESSAGE[] =
    " End of Execution, because error in input distribution";

// One per run. `probabilities` points into the working storage of the run and
// holds `count` values (the table's columns).
struct ComparisonDistribution {
    double* probabilities = nullptr;
    std::int32_t count = 0;
    // 1.0 for frequencies; the sum of the values as read for probabilities.
    double probabilitySum = 0.0;
    // |sum - 1|, for probabilities only (0 for frequencies).
    double differenceFromOne = 0.0;
};

// Turns the values as read into the run's distribution. Kind 0 (frequencies):
// each value is divided by their sum and probabilitySum is set to 1; a sum of
// 0 is a fatal stop. Any other kind (probabilities): the values stay as read;
// a difference from 1 of FATAL_TOLERANCE or more is a fatal stop, one of more
// than WARNING_TOLERANCE draws the warning. Messages go to the console, then
// to the listing. A fatal stop ends the run through
// io.stopRun(DISTRIBUTION_STOP_MESSAGE, DISTRIBUTION_FATAL_STATUS) and does not
// return.
void prepareDistribution(RecordIo& io, std::int32_t distributionKind,
                         ComparisonDistribution& distribution);

}  // namespace peltovar
