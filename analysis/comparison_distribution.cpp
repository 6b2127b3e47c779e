// The comparison distribution: normalising frequencies, testing probabilities.
#include "analysis/comparison_distribution.h"

#include <cmath>

#include "control/job_settings.h"
#include "recordio/record_io.h"
#include "report/formats.h"

namespace peltovar {

namespace {

// The sum in index order, each partial sum rounded to double when stored.
double sumInOrder(const ComparisonDistribution& distribution) {
    double sum = 0.0;
    for (std::int32_t j = 0; j < distribution.count; ++j) {
        sum = distribution.probabilities[j] + sum;
    }
    return sum;
}

// One message to the console, then the same to the listing. The difference
// is printed at the end of the last record when the format asks for it.
void writeMessage(RecordIo& io, BuiltInFormat format, const double* difference) {
    for (int unit : {CONSOLE_UNIT, LISTING_UNIT}) {
        io.beginWrite(unit, builtInFormat(format));
        if (difference != nullptr) io.putDouble(*difference);
        io.endWrite();
    }
}

}  // namespace

void prepareDistribution(RecordIo& io, std::int32_t distributionKind,
                         ComparisonDistribution& distribution) {
    const double sum = sumInOrder(distribution);

    if (distributionKind == 0) {
        // Subtle: frequencies adding up to 0 would divide by zero; they do not
        // form a distribution, and the run stops as for probabilities too far
        // from 1.
        if (sum == 0.0) {
            writeMessage(io, BuiltInFormat::ZERO_FREQUENCIES, nullptr);
            io.stopRun(DISTRIBUTION_STOP_MESSAGE, DISTRIBUTION_FATAL_STATUS);
        }
        for (std::int32_t j = 0; j < distribution.count; ++j) {
            distribution.probabilities[j] = distribution.probabilities[j] / sum;
        }
        // Set, not added: the proportions need not add up to 1 exactly.
        distribution.probabilitySum = 1.0;
        distribution.differenceFromOne = 0.0;
        return;
    }

    distribution.probabilitySum = sum;
    distribution.differenceFromOne = std::fabs(sum - 1.0);
    if (distribution.differenceFromOne >= FATAL_TOLERANCE) {
        writeMessage(io, BuiltInFormat::DISTRIBUTION_FATAL, &distribution.differenceFromOne);
        io.stopRun(DISTRIBUTION_STOP_MESSAGE, DISTRIBUTION_FATAL_STATUS);
    }
    if (distribution.differenceFromOne > WARNING_TOLERANCE) {
        writeMessage(io, BuiltInFormat::DISTRIBUTION_WARNING, &distribution.differenceFromOne);
    }
}

}  // namespace peltovar
