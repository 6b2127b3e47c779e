// The command line.
#include "control/command_line.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "analysis/simulated_p_value.h"
#include "build_settings.h"
#include "job/job_settings.h"
#include "recordio/error_catalogue.h"
#include "recordio/name_text.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"

namespace peltovar {

namespace {

// The setting an option with a value gives the job.
enum class Setting { none, csvFile, htmlFile, simulatedTables, seed };

// The options, one row each. An option without a value that asks for
// something other than the job answers at once; an option with a value gives
// the job a setting.
struct Option {
    std::string_view name;
    CommandLine::Request request;
    Setting setting = Setting::none;
};

constexpr Option OPTIONS[] = {
    {"--help", CommandLine::Request::showHelp},
    {"--version", CommandLine::Request::showVersion},
    {"--csv", CommandLine::Request::runJob, Setting::csvFile},
    {"--html", CommandLine::Request::runJob, Setting::htmlFile},
    {"--simulate", CommandLine::Request::runJob, Setting::simulatedTables},
    {"--seed", CommandLine::Request::runJob, Setting::seed},
};
constexpr std::size_t OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];

constexpr std::string_view END_OF_OPTIONS = "--";

const Option* findOption(std::string_view argument) {
    for (const Option& option : OPTIONS)
        if (argument == option.name) return &option;
    return nullptr;
}

constexpr char USAGE[] =
    "Usage: peltovar [--csv FILE] [--html FILE] [--simulate B [--seed N]] [--] [FILE]...\n"
    "       peltovar --help | --version\n"
    "\n"
    "Tests every row of a table of frequencies against one distribution with a\n"
    "chi-square test. The job is read from standard input: the answers to the\n"
    "dialog, one per line, typed or redirected from a file (peltovar < job.ans).\n"
    "The report goes to the console and to the listing file, the results to\n"
    "PELTOVAR.RES and the echo of the answers to PELTECHO.FIL, in the current\n"
    "directory.\n"
    "\n"
    "Each FILE that is not the value of an option names, in order, the data file or\n"
    "the listing file whose name is answered blank. An argument after -- is such\n"
    "a FILE even when it begins with -.\n"
    "\n"
    "Options:\n"
    "  --csv FILE  write the result of every row to FILE as well, with its exact\n"
    "              p-value, adjusted p-values (Holm, Benjamini-Hochberg), the\n"
    "              smallest expected frequency, the number of expected\n"
    "              frequencies below 5 and the effect size w, as CSV\n"
    "              (comma-separated values, one header line)\n"
    "  --html FILE write a page to FILE for a browser, after the last row: the\n"
    "              job, a summary, a heat map of the standardised residuals, a\n"
    "              histogram of the p-values and the results table\n"
    "  --simulate B\n"
    "              add to the CSV file and the page a Monte Carlo p-value for\n"
    "              each row, from B tables (1 to 10000000) drawn for it; needs\n"
    "              --csv or --html\n"
    "  --seed N    begin the draws of --simulate from seed N (0 to 2^64-1,\n"
    "              default 1): the same job, B and N give the same files\n"
    "  --help      show this text and exit\n"
    "  --version   show the name and version and exit\n"
    "  --          end the options\n"
    "\n"
    "Exit status: 0 normal end; 1 run-time error; 2 fatal stop by a check, or a\n"
    "wrong option; 128+N ended by signal N.\n"
    "\n"
    "The manual: man peltovar (from a build of the sources: man -l doc/peltovar.1)\n";

bool writeAll(Platform& platform, int handle, std::string_view text, int& error) {
    return platform.writeBytes(handle, text.data(), static_cast<long>(text.size()), error);
}

// The argument as it can stand in a one-line message: control characters
// shown as \xNN, as in every report on standard error.
std::string printable(std::string text) { return escapeControlCharacters(text); }

CommandLine refused(CommandLine line, std::string refusal) {
    line.request = CommandLine::Request::refuse;
    line.refusal = std::move(refusal);
    return line;
}

// Why an option's file name cannot be used, or "" when it can: it names the
// file the way an answer of the dialog does (blanks around it do not count,
// at most FILE_NAME_LENGTH characters), and it names a disk file, not a
// device, whose records would lose their first character to carriage control.
std::string fileNameFault(std::string_view option, std::string_view name) {
    const std::string quoted = "option '" + std::string(option) + "'";
    if (name.empty()) return quoted + " needs a file name";
    if (name.size() > FILE_NAME_LENGTH)
        return quoted + ": the file name '" + printable(std::string(name)) + "' is longer than " +
               std::to_string(FILE_NAME_LENGTH) + " characters";
    if (namesDevice(name))
        return quoted + ": '" + printable(std::string(name)) + "' names a device, not a file";
    return "";
}

// Reads `text` as a whole number from `least` to `most`, all of it digits.
bool readWholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most,
                     std::uint64_t& number) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    if (value < least || value > most) return false;
    number = value;
    return true;
}

// Gives `line` the setting of `option` from its value, blanks around it not
// counting, or returns why the value cannot be taken.
std::string takeValue(CommandLine& line, const Option& option, std::string_view value) {
    value = trimBlanks(value);
    const std::string quoted = "option '" + std::string(option.name) + "'";
    std::uint64_t number = 0;
    switch (option.setting) {
    case Setting::csvFile:
    case Setting::htmlFile:
        if (std::string fault = fileNameFault(option.name, value); !fault.empty()) return fault;
        (option.setting == Setting::csvFile ? line.csvFileName : line.htmlFileName) = value;
        return "";
    case Setting::simulatedTables: {
        const std::string range = "from " + std::to_string(FEWEST_SIMULATED_TABLES) + " to " +
                                  std::to_string(MOST_SIMULATED_TABLES);
        if (value.empty()) return quoted + " needs the number of tables to draw, " + range;
        if (!readWholeNumber(value, FEWEST_SIMULATED_TABLES, MOST_SIMULATED_TABLES, number))
            return quoted + ": '" + printable(std::string(value)) +
                   "' is not a number of tables " + range;
        line.simulatedTables = static_cast<std::int64_t>(number);
        return "";
    }
    case Setting::seed: {
        const std::string range = "a whole number from 0 to " + std::to_string(UINT64_MAX);
        if (value.empty()) return quoted + " needs a seed, " + range;
        if (!readWholeNumber(value, 0, UINT64_MAX, number))
            return quoted + ": '" + printable(std::string(value)) + "' is not " + range;
        line.seed = number;
        return "";
    }
    case Setting::none:
        break;
    }
    return "";
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    bool given[OPTION_COUNT] = {};
    bool seedGiven = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (optionsEnded || !argument.starts_with('-')) {
            line.fileNames.push_back(argument);
            continue;
        }
        if (argument == END_OF_OPTIONS) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" gives the value in the same argument.
        const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const Option* option = findOption(std::string_view(argument).substr(0, equals));
        if (!option || (equals != std::string::npos && option->setting == Setting::none))
            return refused(std::move(line), "unknown option '" + printable(argument) + "'");
        if (option->setting == Setting::none) {
            // --help and --version answer at once, whatever follows.
            line.request = option->request;
            return line;
        }
        std::string_view value;
        if (equals != std::string::npos) value = std::string_view(argument).substr(equals + 1);
        else if (at + 1 < arguments.size()) value = arguments[++at];
        bool& givenBefore = given[static_cast<std::size_t>(option - OPTIONS)];
        if (givenBefore)
            return refused(std::move(line), "option '" + std::string(option->name) + "' given twice");
        givenBefore = true;
        seedGiven = seedGiven || option->setting == Setting::seed;
        if (std::string fault = takeValue(line, *option, value); !fault.empty())
            return refused(std::move(line), std::move(fault));
    }
    // The draws go into the CSV file and the page only, and the seed is only
    // for the draws.
    if (line.simulatedTables > 0 && line.csvFileName.empty() && line.htmlFileName.empty())
        return refused(std::move(line), "option '--simulate' needs option '--csv' or '--html': "
                                        "its p-values go to the CSV file or the page");
    if (seedGiven && line.simulatedTables == 0)
        return refused(std::move(line), "option '--seed' needs option '--simulate'");
    return line;
}

CommandLine readCommandLine(Platform& platform) {
    std::vector<std::string> arguments;
    for (int number = 1; number <= platform.argumentCount(); ++number)
        arguments.push_back(platform.argument(number));
    return parseCommandLine(arguments);
}

namespace {

// Why the file `name` of --csv or --html cannot be written, or "" when
// nothing is found against it.
std::string outputFileFault(Platform& platform, const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : name.substr(0, slash);
    switch (platform.nameKind(directory)) {
    case Platform::NameKind::missing: return "no such directory";
    case Platform::NameKind::other: return "'" + directory + "' is not a directory";
    default: break;
    }
    if (!platform.mayCreateIn(directory)) return "no permission to write in its directory";
    if (platform.nameKind(name) == Platform::NameKind::directory) return "it is a directory";
    const FileIdentity file = platform.fileIdentity(name);
    if (file.known && !file.nullDevice) {
        for (const auto& [handle, stream] : {std::pair{STDIN_HANDLE, "standard input"},
                                             std::pair{STDOUT_HANDLE, "standard output"},
                                             std::pair{STDERR_HANDLE, "standard error"}})
            if (file.sameFileAs(platform.handleIdentity(handle)))
                return std::string("it is ") + stream;
    }
    // The files every run writes, by their names in any case or as the files
    // the name denotes.
    const std::string path = platform.fullPath(name);
    for (const auto& [own, what] : {std::pair{"PELTECHO.FIL", "the echo file"},
                                    std::pair{"PELTOVAR.RES", "the results file"}}) {
        if (equalNoCase(path, platform.fullPath(own)) ||
            file.sameFileAs(platform.fileIdentity(own)))
            return std::string("it is ") + what + " " + own;
    }
    return "";
}

// One line on standard error: `what` (the CSV file, the page) `name` cannot be
// written, for `fault`.
int refuseOutputFile(Platform& platform, std::string_view what, const std::string& name,
                     const std::string& fault) {
    int error = 0;
    writeAll(platform, STDERR_HANDLE,
             "peltovar: cannot write " + std::string(what) + " '" + printable(name) + "': " + fault +
                 "\n",
             error);
    return USAGE_EXIT_STATUS;
}

}  // namespace

int checkOutputFileNames(Platform& platform, const CommandLine& line) {
    if (!line.csvFileName.empty()) {
        const std::string fault = outputFileFault(platform, line.csvFileName);
        if (!fault.empty()) return refuseOutputFile(platform, "the CSV file", line.csvFileName, fault);
    }
    if (!line.htmlFileName.empty()) {
        std::string fault = outputFileFault(platform, line.htmlFileName);
        if (fault.empty() && !line.csvFileName.empty()) {
            // Both files are written by every run that asks for them.
            const FileIdentity page = platform.fileIdentity(line.htmlFileName);
            if (equalNoCase(platform.fullPath(line.htmlFileName), platform.fullPath(line.csvFileName)) ||
                (page.known && !page.nullDevice &&
                 page.sameFileAs(platform.fileIdentity(line.csvFileName))))
                fault = "it is the CSV file " + printable(line.csvFileName);
        }
        if (!fault.empty()) return refuseOutputFile(platform, "the page", line.htmlFileName, fault);
    }
    return 0;
}

int answerCommandLine(Platform& platform, const CommandLine& line) {
    int error = 0;
    std::string text;
    switch (line.request) {
    case CommandLine::Request::refuse:
        text = "peltovar: " + line.refusal + "; try 'peltovar --help'\n";
        writeAll(platform, STDERR_HANDLE, text, error);
        return USAGE_EXIT_STATUS;
    case CommandLine::Request::showHelp:
        text = USAGE;
        break;
    case CommandLine::Request::showVersion:
        text = std::string("peltovar ") + settings::VERSION + "\n";
        break;
    case CommandLine::Request::runJob:
        return 0;
    }
    if (writeAll(platform, STDOUT_HANDLE, text, error)) return 0;
    text = std::string("peltovar: cannot write to standard output: ") + std::strerror(error) + "\n";
    writeAll(platform, STDERR_HANDLE, text, error);
    return 1;
}

}  // namespace peltovar
