// Run-time error numbers, their messages, and the numbers of failed writes.
#pragma once

#include <string>
#include <string_view>

namespace peltovar {

// Numbers of the run-time errors (reported as "F" and four digits).
enum RunTimeErrorNumber : int {
    ERR_INTEGER_OVERFLOW = 6100,
    ERR_INVALID_INTEGER = 6101,
    ERR_REAL_INDEFINITE = 6102,
    ERR_INVALID_REAL = 6103,
    ERR_REAL_OVERFLOW = 6104,
    ERR_LIST_DIRECTED_OPTIONS = 6201,
    ERR_EXPECTED_A = 6205,
    ERR_EXPECTED_REAL_DESCRIPTOR = 6206,
    ERR_EXPECTED_I = 6207,
    ERR_EXPECTED_L = 6208,
    ERR_MULTIPLE_RADIX = 6302,
    ERR_ILLEGAL_RADIX = 6303,
    ERR_TERMINAL_OVERFLOW = 6407,
    ERR_COMMA_AFTER_LEFT_MOVE = 6408,
    ERR_BEYOND_END_OF_FILE = 6405,
    ERR_ALREADY_CONNECTED = 6413,
    ERR_ACCESS_NOT_ALLOWED = 6414,
    ERR_FILE_EXISTS = 6415,
    ERR_FILE_NOT_FOUND = 6416,
    ERR_TOO_MANY_OPEN_FILES = 6417,
    ERR_TOO_MANY_UNITS = 6418,
    ERR_WRITE_REFUSED = 6421,
    ERR_NO_SPACE = 6422,
    ERR_CONSOLE_WRITE_FAILED = 6423,
    ERR_READ_REFUSED = 6500,
    ERR_END_OF_FILE = 6501,
    ERR_REPEAT_NOT_POSITIVE = 6502,
    ERR_MULTIPLE_REPEAT = 6503,
    ERR_INVALID_NUMBER = 6504,
    ERR_NOT_TEXT = 6505,
    ERR_LITERAL_ON_INPUT = 6509,
    ERR_ILLEGAL_HEX = 6510,
    ERR_HEAP_EXHAUSTED = 6700,
    ERR_FORMAT_INTEGER_EXPECTED = 6980,
    ERR_FORMAT_LEFT_PAREN = 6981,
    ERR_FORMAT_POSITIVE_INTEGER = 6982,
    ERR_FORMAT_REPEAT_NONREPEATABLE = 6983,
    ERR_FORMAT_INTEGER_BEFORE_HXP = 6984,
    ERR_FORMAT_N_OR_Z = 6985,
    ERR_FORMAT_NESTING = 6986,
    ERR_FORMAT_POINT = 6987,
    ERR_FORMAT_UNEXPECTED_END = 6988,
    ERR_FORMAT_UNEXPECTED_CHAR = 6989,
    ERR_FORMAT_M_EXCEEDS_W = 6990,
    ERR_FORMAT_OUT_OF_RANGE = 6991,
    ERR_FORMAT_992 = 6992,
    ERR_INTERRUPTED = 6424,
};

// A FORMAT_ERROR mark of a compiled format holds its error's number less
// FORMAT_MARK_BASE (980 to 992 for F6980 to F6992).
inline constexpr int FORMAT_MARK_BASE = 6000;

// The report of memory exhausted before the console exists, or where the
// report cannot be made up: written as it stands, without allocating.
inline constexpr std::string_view MEMORY_EXHAUSTED_REPORT =
    "\r\nrun-time error F6700: OPEN(CON)\r\n- heap space limit exceeded\r\n";

// The message text of an error number; empty for a number without one.
std::string_view errorMessage(int number);

// A name or line as a report on standard error shows it: each control
// character (below 32, and 127) as \xNN in upper-case hexadecimal, every
// other byte as it is, so that a name cannot send a terminal its sequences.
std::string escapeControlCharacters(std::string_view text);

// Whether a write failed with system error `error` for want of room: a full
// disk, a full quota or the file-size limit.
bool noSpaceError(int error);
// The run-time error of a write that failed with system error `error`.
int writeErrorNumber(int error);

}  // namespace peltovar
