// The comparison distribution: frequencies turned into proportions,
// probabilities tested against the .05 and .01 tolerances with the fatal
// message and the warning on the console and in the listing.
#include "analysis/comparison_distribution.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/report/report_harness.h"

using namespace peltovar;
using namespace peltovar::testing;

namespace {

// Runs prepareDistribution on small distributions and checks the values it leaves in the struct,
// the exit status and the exact bytes on the console and in the listing. Each case has its own
// JobUnits, so no output carries over. A fatal outcome arrives as a RunEnded exception; where the
// output is compared, it is handed to noteEnd, and finish is called before the bytes are read.
// Kind 1 covers the tolerances and kind 0 the conversion to proportions. The record lists here
// lack the last record, the difference, which varies by case.
const std::vector<std::string> FATAL_RECORDS = {
    "",
    " FATAL ERROR: End of Execution",
    " The probabilities supplied do not form a proper probability distribution,",
    " because they do not add to 1.00 within a tolerance of .05",
};
const std::vector<std::string> WARNING_RECORDS = {
    "",
    " WARNING:",
    " The probabilities supplied do not form a proper probability distribution,",
    " because they do not add to 1.00 within a tolerance of .01",
    " However, the difference is small enough so that this might",
    " be due to insufficient decimals of the input. Please check.",
};
// Ends in a blank, so the six characters after it are the whole F6.3 field.
const std::string DIFFERENCE_LINE = " The difference with 1.00 is ";

enum class Outcome { none, warning, fatal };

// shownDifference stays empty for Outcome::none, where no difference is printed and the field is
// not read.
struct ToleranceCase {
    std::vector<double> probabilities;
    Outcome outcome;
    double difference;           // as computed, in double arithmetic
    const char* shownDifference; // the F6.3 field, between brackets
};

// The brackets make leading blanks visible when a comparison fails.
std::string bracketed(const std::string& field) { return "[" + field + "]"; }

TEST(AnalysisComparisonDistribution, ProbabilitiesAgainstTheTolerances) {
    // The cases lie on both sides of each limit, where binary rounding decides. The sum of .5 and
    // .45 is a hair more than .05 away from 1 and is fatal; four times .2 plus .15 is a hair less
    // and only warns, although both print as .050. A sum of 1.06 expects +.06, so the difference
    // carries no sign.
    const ToleranceCase cases[] = {
        {{.5, .45}, Outcome::fatal, 0.050000000000000044, "[  .050]"},
        {{.5, .56}, Outcome::fatal, 0.06000000000000005, "[  .060]"},
        {{.2, .2, .2, .2, .15}, Outcome::warning, 0.04999999999999993, "[  .050]"},
        {{.33, .33, .33}, Outcome::warning, 0.010000000000000009, "[  .010]"},
        {{.3, .3, .37}, Outcome::warning, 0.030000000000000027, "[  .030]"},
        {{.3, .3, .395}, Outcome::none, 0.0050000000000000044, ""},
        {{.25, .25, .25, .25}, Outcome::none, 0.0, ""},
        {{.1, .1, .1, .1, .1, .1, .1, .1, .1, .1}, Outcome::none, 1.1102230246251565e-16, ""},
    };
    for (const ToleranceCase& c : cases) {
        ::testing::Message trace;
        for (double p : c.probabilities) trace << p << ' ';
        SCOPED_TRACE(trace);
        JobUnits units;
        // prepareDistribution gets a pointer to this copy; the case keeps the original for the
        // comparison below.
        std::vector<double> values = c.probabilities;
        ComparisonDistribution distribution;
        distribution.probabilities = values.data();
        distribution.count = static_cast<std::int32_t>(values.size());
        try {
            prepareDistribution(units.io(), 1, distribution);
        } catch (const RunEnded& end) {
            units.noteEnd(end);
        }
        const int status = units.finish();

        // Compared exactly, not within a margin: the expected numbers are the doubles that the
        // subtraction yields, rounding included.
        EXPECT_EQ(distribution.differenceFromOne, c.difference);
        EXPECT_EQ(values, c.probabilities) << "probabilities are used as read";
        std::vector<std::string> records;
        std::string stop = NORMAL_STOP;
        // Outcome::none leaves `records` empty and `stop` at NORMAL_STOP, so the byte checks below
        // then demand that no message appears.
        switch (c.outcome) {
        case Outcome::none:
            EXPECT_EQ(status, 0);
            break;
        case Outcome::warning:
            records = WARNING_RECORDS;
            EXPECT_EQ(status, 0);
            break;
        case Outcome::fatal:
            records = FATAL_RECORDS;
            stop = DISTRIBUTION_STOP_MESSAGE;
            EXPECT_EQ(status, DISTRIBUTION_FATAL_STATUS);
            break;
        }
        if (c.outcome != Outcome::none) {
            const std::size_t at = units.listing().rfind(DIFFERENCE_LINE);
            // Leaves the whole test if the line is absent, because adding to npos below would give
            // a meaningless position.
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(bracketed(units.listing().substr(at + DIFFERENCE_LINE.size(), 6)),
                      c.shownDifference);
            // Drops the brackets: "[  .050]" gives the six characters "  .050".
            records.push_back(DIFFERENCE_LINE + std::string(c.shownDifference).substr(1, 6));
        }
        EXPECT_BYTES(consoleBytes(records, stop), units.console());
        EXPECT_BYTES(fileBytes(records), units.listing());
    }
}

TEST(AnalysisComparisonDistribution, SumOfProbabilitiesAsRead) {
    JobUnits units;
    double values[] = {.3, .3, .38};
    ComparisonDistribution distribution{values, 3};
    prepareDistribution(units.io(), 1, distribution);
    EXPECT_EQ(distribution.probabilitySum, 0.98);
    // Spells out the order of addition, from 0.0 through the values as they stand; another order
    // could round differently in the last bit and fail this exact check.
    EXPECT_EQ(distribution.probabilitySum, (.38 + (.3 + (.3 + 0.0))));
}

// The values .5 and .56 tell the two readings apart: as probabilities they miss 1 by .06 and end
// the run, while as frequencies their sum of 1.06 is not zero and they would simply be divided by
// it.
TEST(AnalysisComparisonDistribution, AnyKindOtherThanZeroMeansProbabilities) {
    for (std::int32_t kind : {2, 7, -1}) {
        JobUnits units;
        double values[] = {.5, .56};
        ComparisonDistribution distribution{values, 2};
        EXPECT_THROW(prepareDistribution(units.io(), kind, distribution), RunEnded)
            << "kind " << kind;
    }
}

struct FrequencyCase {
    std::vector<double> frequencies;
    std::vector<double> proportions;
};

// Each value is divided by the sum: 1, 1, 2 add up to 4 and give .25, .25, .5, while -1 and 3 add
// up to 2 and give -.5 and 1.5. The array passed in is overwritten with the results.
TEST(AnalysisComparisonDistribution, FrequenciesBecomeProportions) {
    const FrequencyCase cases[] = {
        {{1, 1, 2}, {.25, .25, .5}},
        {{1, 1, 1}, {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}},
        {{10, 20, 30, 40}, {.1, .2, .3, .4}},
        {{-1, 3}, {-.5, 1.5}},  // frequencies are taken whatever their values
    };
    for (const FrequencyCase& c : cases) {
        JobUnits units;
        std::vector<double> values = c.frequencies;
        ComparisonDistribution distribution{values.data(), static_cast<std::int32_t>(values.size())};
        prepareDistribution(units.io(), 0, distribution);
        EXPECT_EQ(values, c.proportions);
        // Set, not added: 1/3 three times does not add up to 1 exactly.
        EXPECT_EQ(distribution.probabilitySum, 1.0);
        EXPECT_EQ(units.finish(), 0);
        // The conversion writes nothing of its own, so no records are expected on the console and
        // the listing stays empty.
        EXPECT_BYTES(consoleBytes({}), units.console());
        EXPECT_BYTES(std::string(), units.listing());
    }
}

TEST(AnalysisComparisonDistribution, FrequenciesAddingUpToZeroStopTheRun) {
    // In the second set no value is zero but 2 and -2 cancel out, which shows that the sum is what
    // counts.
    for (std::vector<double> values : {std::vector<double>{0, 0, 0}, std::vector<double>{2, -2}}) {
        JobUnits units;
        const std::vector<double> asRead = values;
        ComparisonDistribution distribution{values.data(), static_cast<std::int32_t>(values.size())};
        try {
            prepareDistribution(units.io(), 0, distribution);
            // Reached only when no exception comes; without it, a run that goes on would not be
            // reported as such.
            ADD_FAILURE() << "the run goes on";
        } catch (const RunEnded& end) {
            EXPECT_EQ(end.exitStatus, 2);
            units.noteEnd(end);
        }
        const std::vector<std::string> records = {
            "",
            " FATAL ERROR: End of Execution",
            " The frequencies supplied add up to zero, so they do not form a",
            " distribution",
        };
        // Dividing by a zero sum would have left infinities or NaNs in the array, so unchanged
        // values prove that the stop comes first.
        EXPECT_EQ(values, asRead) << "nothing is divided";
        // The stop message is expected on the console only; the listing ends with the records.
        EXPECT_BYTES(consoleBytes(records, " End of Execution, because error in input distribution"),
                     units.console());
        EXPECT_BYTES(fileBytes(records), units.listing());
    }
}

}  // namespace
