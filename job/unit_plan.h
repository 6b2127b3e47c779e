// The unit plan: which unit number stands for which file or device.
#pragma once

namespace peltovar {

// CONSOLE_UNIT, the unit written *, belongs to the record I/O engine
// (recordio/record_io.h); 5 and 6 are the console as well.
inline constexpr int ECHO_UNIT = 1;      // "PELTECHO.FIL"
inline constexpr int KEYBOARD_UNIT = 5;  // standard input
inline constexpr int SCREEN_UNIT = 6;    // standard output
inline constexpr int LISTING_UNIT = 7;   // the listing file named in the dialog
inline constexpr int DATA_UNIT = 9;      // the data file named in the dialog
inline constexpr int RESULTS_UNIT = 10;  // "PELTOVAR.RES"
inline constexpr int CSV_UNIT = 11;      // the CSV file of --csv FILE, opened at the first row
inline constexpr int HTML_UNIT = 12;     // the page of --html FILE, opened after the last row

}  // namespace peltovar
