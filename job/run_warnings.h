// The run's warnings: what the run sequence notes while the job runs about a
// doubtful table, for the lines on standard error at the normal stop.
#pragma once

#include <cstdint>
#include <string>

namespace peltovar {

// The rows one warning is about: how many, and the first of them.
struct RowTally {
    std::int32_t count = 0;
    std::int32_t firstRow = 0;  // 0 while count is 0

    void note(std::int32_t row) {
        if (count++ == 0) firstRow = row;
    }
};

// What makes an expected frequency of a row zero or negative (where its
// residuals and chi-square are not defined), in the order in which the causes
// are looked for.
enum class UntestedCause : std::uint8_t {
    ZERO_PROBABILITY,      // a column has probability zero, and so no row can be tested
    ZERO_TOTAL,            // the row's frequencies add up to zero
    NEGATIVE_TOTAL,        // the row's frequencies add up to less than zero
    NEGATIVE_PROBABILITY,  // a column has a negative probability
};

// The lines of a data file that one warning is about: how many, and the
// first of them (lines counted from 1).
struct LineTally {
    std::int32_t count = 0;
    std::uint64_t firstLine = 0;  // 0 while count is 0

    void note(std::uint64_t line) {
        if (count++ == 0) firstLine = line;
    }
};

// One record for the whole run, owned by the run sequence: the steps note
// what they find, and at the normal stop each warning that applies becomes
// one line. A run that ends otherwise (a fatal stop, a run-time error, a
// signal) shows none of them.
struct RunWarnings {
    // The data file as it was opened (empty for a table typed at the
    // keyboard), the line where data that no row took begin after the last
    // row (0: none), and the lines of a free-format file, or of standard
    // input for a keyboard table, that held the values of one row and more
    // after them.
    std::string dataFileName;
    std::int32_t rowsRead = 0;
    std::uint64_t furtherDataLine = 0;
    LineTally longRowLines;
    // Rows with a frequency below zero: tested and reported like any other.
    RowTally negativeFrequencies;
    // Rows with an expected frequency that is zero or negative, and why for the
    // first of them; `untestedColumn` names the column for the causes of one
    // column, and is 0 for the others.
    RowTally untestedRows;
    UntestedCause untestedCause = UntestedCause::ZERO_TOTAL;
    std::int32_t untestedColumn = 0;
    // Rows that have a p-value and an expected frequency below 5, where the
    // chi-square p-value may be inaccurate.
    RowTally smallExpectedRows;
    // The number of rows when the three digits of a row number cannot show
    // them all, else 0.
    std::int32_t rowsBeyondRowNumbers = 0;
};

}  // namespace peltovar
