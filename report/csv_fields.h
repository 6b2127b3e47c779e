// The number fields of a CSV record, in forms that statistics packages and
// spreadsheets read back to the same value.
#pragma once

#include <cstdint>
#include <string>

namespace peltovar {

// Appends the shortest decimal form that reads back to the same double
// (std::to_chars: "0.1", "-0", "1e+22", "5e-324"); NaN of either sign as "NaN",
// the infinities as "Inf" and "-Inf", as R's read.csv and pandas read them.
// None of these forms needs quoting.
void appendCsvDouble(std::string& record, double value);

// Appends the integer in decimal, with a leading '-' when negative.
void appendCsvInteger(std::string& record, std::int64_t value);

}  // namespace peltovar
