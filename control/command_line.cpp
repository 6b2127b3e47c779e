// The command line.
#include "control/command_line.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

#include "build_settings.h"
#include "job/job_settings.h"
#include "recordio/error_catalogue.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"

namespace peltovar {

namespace {

// The options, one row each. An option without a value that asks for
// something other than the job answers at once; an option with a value gives
// the job a setting.
struct Option {
    std::string_view name;
    CommandLine::Request request;
    // Where the value goes, for an option that takes one.
    std::string CommandLine::*value = nullptr;
};

constexpr Option OPTIONS[] = {
    {"--help", CommandLine::Request::showHelp},
    {"--version", CommandLine::Request::showVersion},
    {"--csv", CommandLine::Request::runJob, &CommandLine::csvFileName},
};

constexpr std::string_view END_OF_OPTIONS = "--";

const Option* findOption(std::string_view argument) {
    for (const Option& option : OPTIONS)
        if (argument == option.name) return &option;
    return nullptr;
}

constexpr char USAGE[] =
    "Usage: peltovar [--csv FILE] [--] [FILE]...\n"
    "       peltovar --help | --version\n"
    "\n"
    "Tests every row of a table of frequencies against one distribution with a\n"
    "chi-square test. The job is read from standard input: the answers to the\n"
    "dialog, one per line, typed or redirected from a file (peltovar < job.ans).\n"
    "The report goes to the console and to the listing file, the results to\n"
    "PELTOVAR.RES and the echo of the answers to PELTECHO.FIL, in the current\n"
    "directory.\n"
    "\n"
    "Each FILE that is not the value of --csv names, in order, the data file or\n"
    "the listing file whose name is answered blank. An argument after -- is such\n"
    "a FILE even when it begins with -.\n"
    "\n"
    "Options:\n"
    "  --csv FILE  write the result of every row to FILE as well, with its exact\n"
    "              p-value, as CSV (comma-separated values, one header line)\n"
    "  --help      show this text and exit\n"
    "  --version   show the name and version and exit\n"
    "  --          end the options\n"
    "\n"
    "Exit status: 0 normal end; 1 run-time error; 2 fatal stop by a check, or a\n"
    "wrong option; 128+N ended by signal N.\n"
    "\n"
    "The manual: man peltovar\n";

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

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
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

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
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
        if (!option || (equals != std::string::npos && !option->value))
            return refused(std::move(line), "unknown option '" + printable(argument) + "'");
        if (!option->value) {
            // --help and --version answer at once, whatever follows.
            line.request = option->request;
            return line;
        }
        std::string_view value;
        if (equals != std::string::npos) value = std::string_view(argument).substr(equals + 1);
        else if (at + 1 < arguments.size()) value = arguments[++at];
        std::string& setting = line.*option->value;
        if (!setting.empty())
            return refused(std::move(line), "option '" + std::string(option->name) + "' given twice");
        value = trimBlanks(value);
        if (std::string fault = fileNameFault(option->name, value); !fault.empty())
            return refused(std::move(line), std::move(fault));
        setting = value;
    }
    return line;
}

CommandLine readCommandLine(Platform& platform) {
    std::vector<std::string> arguments;
    for (int number = 1; number <= platform.argumentCount(); ++number)
        arguments.push_back(platform.argument(number));
    return parseCommandLine(arguments);
}

namespace {

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Why the CSV file `name` cannot be written, or "" when nothing is found
// against it.
std::string csvFileFault(Platform& platform, const std::string& name) {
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

}  // namespace

int checkCsvFileName(Platform& platform, const std::string& name) {
    const std::string fault = csvFileFault(platform, name);
    if (fault.empty()) return 0;
    int error = 0;
    writeAll(platform, STDERR_HANDLE,
             "peltovar: cannot write the CSV file '" + printable(name) + "': " + fault + "\n",
             error);
    return USAGE_EXIT_STATUS;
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
