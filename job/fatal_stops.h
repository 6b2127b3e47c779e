// The fatal stops of the program's own checks: their stop messages and the
// one exit status they all end the run with.
#pragma once

namespace peltovar {

// Exit status of every fatal stop of the program's own checks (a normal stop
// ends with 0, a run-time error with 1).
inline constexpr int FATAL_STOP_STATUS = 2;

// More than MAX_CATEGORIES columns.
inline constexpr char TOO_MANY_COLUMNS_STOP[] =
    "FATAL ERROR: End of Execution; More categories (columns) than  can be accommodated.";
// Fewer than 2 columns.
inline constexpr char TOO_FEW_COLUMNS_STOP[] =
    "End of Execution; One or no category (column) specified.";
// A table that the working storage cannot hold.
inline constexpr char TABLE_TOO_LARGE_STOP[] =
    "End of Execution; table too large for the working storage.";
// Probabilities off by the fatal tolerance or more, and frequencies adding up to 0.
inline constexpr char DISTRIBUTION_STOP[] =
    " End of Execution, because error in input distribution";

}  // namespace peltovar
