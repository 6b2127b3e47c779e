// The program's built-in formats: every fixed layout of the console, the
// listing and the results file, in the format notation, compiled when the program is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recordio/format_program.h"

namespace peltovar {

enum class BuiltInFormat : std::uint8_t {
    // Listing header and job summary.
    BANNER,                 // items: the three credit texts (A)
    DATE_TIME_LINE,         // day, month, year, hour, minute, second (I)
    DOUBLE_RULE,
    JOB_SUMMARY,            // title, input file, listing file (A); rows, columns, kind (I); data format (A)
    ECHO_FILE_NOTE,
    DISTRIBUTION,           // the probabilities (F), ten to a line
    PROBABILITY_SUM,        // the sum (F)
    CRITICAL_VALUES,        // the .05 and .01 values (F), the degrees of freedom (I)
    // Results table, legend and closing lines.
    COMPACT_HEADING,
    COMPACT_ROW_2,          // row (I), chi-square (F), flag (A), n frequencies (I),
    COMPACT_ROW_3,          //   n pairs of residual (F) and flag (A); one format per n
    COMPACT_ROW_4,
    COMPACT_ROW_5,
    COMPACT_CLOSING_RULE,
    BLOCK_HEADING,
    FREQUENCY_BLOCK,        // row (I), chi-square (F), flag (A), the frequencies (I)
    RESIDUAL_BLOCK,         // row (I), pairs of residual (F) and flag (A)
    BLOCK_CLOSING_RULE,
    LEGEND,                 // the residual limit (F)
    RESULTS_FILE_NOTE,      // the count of F10.3 fields (I)
    CLOSING_RECORDS,
    // Results file.
    RESULTS_RECORD,         // row (I), chi-square (F), observed and residuals (F)
    // Messages of the checks.
    DISTRIBUTION_FATAL,     // the difference from 1 (F)
    DISTRIBUTION_WARNING,   // the difference from 1 (F)
    ZERO_FREQUENCIES,
    ROWS_WARNING,
    TOO_MANY_COLUMNS,       // the columns (I), the most columns (I), the e-mail address (A)
    TOO_FEW_COLUMNS,
    // Prompts of the dialog and of the data input. The prompts that end in a
    // backslash leave the console line open for the answer.
    TITLE_PROMPT,
    DATA_SOURCE_PROMPT,
    INPUT_FILE_PROMPT,
    LISTING_FILE_PROMPT,
    SIZE_PROMPT,
    DISTRIBUTION_HEADING_PROMPT,
    DISTRIBUTION_KIND_PROMPT,
    DATA_FORMAT_NOTE_PROMPT,
    DATA_FORMAT_PROMPT,
    FREQUENCIES_PROMPT,     // the columns (I2); to SCREEN_UNIT
    PROBABILITIES_PROMPT,   // the columns (I3); to the console
    ROWS_PROMPT,            // an empty record, then the record with rows and columns (I3, I3)
    ROW_PROMPT,             // (A, I3, \): "/ Row ", the row number, ": "
    // Text answers and their echo records: (A).
    TEXT_RECORD,
    // The fatal message of a table too large for the working storage.
    TABLE_TOO_LARGE,        // the rows (I11), the columns (I3)
    COUNT,
};

inline constexpr std::size_t BUILT_IN_FORMAT_COUNT = static_cast<std::size_t>(BuiltInFormat::COUNT);

// The compiled program of a built-in format: compiled when the program is
// built (a text that does not compile cleanly is a build error), in constant
// storage.
FormatProgram builtInFormat(BuiltInFormat which);

// The compact row format for n = 2 to 5 columns (a count outside that range
// is taken as the nearest of them).
FormatProgram compactRowFormat(std::int32_t columnCount);

// The format text of a built-in format and its name, for checks and messages.
std::string_view builtInFormatText(BuiltInFormat which);
std::string_view builtInFormatName(BuiltInFormat which);

}  // namespace peltovar
