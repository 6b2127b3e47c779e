// The command line: the options, read the Linux way, and the arguments that
// name the files the blank-name procedure takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peltovar {

class Platform;

// The exit status of a command line that is refused.
inline constexpr int USAGE_EXIT_STATUS = 2;

// What the command line asks for.
struct CommandLine {
    enum class Request { runJob, showHelp, showVersion, refuse };
    Request request = Request::runJob;
    // The arguments that are not options, in order.
    std::vector<std::string> fileNames;
    // --csv FILE: the name of the CSV file, without blanks around it; empty
    // when the option is not given.
    std::string csvFileName;
    // --html FILE: the name of the page, the same way; empty when the option
    // is not given.
    std::string htmlFileName;
    // --simulate B: the tables drawn for each row's Monte Carlo p-value in
    // the CSV file; 0 when the option is not given.
    std::int64_t simulatedTables = 0;
    // --seed N: where the draws of --simulate begin.
    std::uint64_t seed = 1;
    // Why the command line is refused (request refuse), for the one-line
    // message: "unknown option '-x'".
    std::string refusal;
};

// Every argument that does not begin with "-", and every argument after "--",
// is a file name. The options are read from left to right and the first one
// that asks for something other than the job decides: --help, --version, or
// a refusal. Refused are any other argument beginning with "-", and --csv
// or --html without its FILE (the next argument, whatever it begins with, or
// the text after "--csv=" or "--html="), with a FILE that is blank, longer than FILE_NAME_LENGTH
// characters or the name of a device (recordio/record_io.h: namesDevice);
// --simulate without its B, a whole number from FEWEST_SIMULATED_TABLES to
// MOST_SIMULATED_TABLES, or without --csv or --html; --seed without its N, a whole
// number from 0 to 2^64 - 1, or without --simulate; and an option with a
// value given a second time.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The platform's command-line arguments, parsed.
CommandLine readCommandLine(Platform& platform);

// Checks, before the first prompt, the CSV file of --csv and the page of
// --html as far as can be done without creating or changing anything: the
// directory exists and may be written in, and the name is not a directory,
// not the file or object of standard input, output or error (the null device
// excepted), not PELTECHO.FIL or PELTOVAR.RES, and for the page not the CSV
// file. Returns 0 when they pass; else one line on standard error names the
// file and the cause, and the result is USAGE_EXIT_STATUS.
int checkOutputFileNames(Platform& platform, const CommandLine& line);

// Answers a command line that does not run the job, and opens no file: the
// usage or the name and version on standard output, exit status 0; a refused
// argument as one line on standard error, USAGE_EXIT_STATUS. When standard
// output cannot be written, one line on standard error says so and the status
// is 1.
int answerCommandLine(Platform& platform, const CommandLine& line);

}  // namespace peltovar
