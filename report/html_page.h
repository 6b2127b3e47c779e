// The page of --html: one self-contained HTML5 file that shows the job, a
// summary of the rows, a heat map of the standardised residuals, a histogram
// of the p-values and the results table, for reading in a browser.
#pragma once

#include <cstdint>

#include "recordio/platform.h"

namespace peltovar {

class RecordIo;
struct ComparisonDistribution;
struct FrequencyTable;
struct JobSettings;
struct RowTestResult;

// What the page shows besides the rows themselves. The pointers are the
// run's; the page only reads them.
struct HtmlPageJob {
    const JobSettings* settings = nullptr;
    // The date and time of the run, as the listing's date line gives them.
    LocalDateTime runTime;
    // The distribution as the user gave it (columnCount values, before
    // frequencies are turned into proportions) and as the run uses it.
    const double* givenDistribution = nullptr;
    const ComparisonDistribution* distribution = nullptr;
    const FrequencyTable* table = nullptr;
    double critical05 = 0.0;
    double critical01 = 0.0;
    // Per row, from index 0: the p-value and q_bh, NaN for a row that has
    // none; the Monte Carlo p-values of --simulate, or nullptr without it.
    const double* pValues = nullptr;
    const double* qBh = nullptr;
    const double* pSimulated = nullptr;
};

// Writes the page to HTML_UNIT, which the caller has opened: each line one
// record written with (A), which a file-kind unit ends with CR LF. The rows
// are tested again one by one into `result` (the run's row test record).
// The user's texts (the title, the data file's name, the format) are
// HTML-escaped, read as UTF-8 when they are valid UTF-8 and as code page 437
// when not.
void writeHtmlPage(RecordIo& io, const HtmlPageJob& job, RowTestResult& result);

}  // namespace peltovar
