// The command line.
#include "control/command_line.h"

#include <cstring>
#include <string_view>

#include "build_settings.h"
#include "recordio/platform.h"

namespace peltovar {

namespace {

// The options, one row each.
struct Option {
    std::string_view name;
    CommandLine::Request request;
};

constexpr Option OPTIONS[] = {
    {"--help", CommandLine::Request::showHelp},
    {"--version", CommandLine::Request::showVersion},
};

constexpr std::string_view END_OF_OPTIONS = "--";

const Option* findOption(std::string_view argument) {
    for (const Option& option : OPTIONS)
        if (argument == option.name) return &option;
    return nullptr;
}

constexpr char USAGE[] =
    "Usage: peltovar [FILE]...\n"
    "       peltovar --help | --version\n"
    "\n"
    "Tests every row of a table of frequencies against one distribution with a\n"
    "chi-square test. The job is read from standard input: the answers to the\n"
    "dialog, one per line, typed or redirected from a file (peltovar < job.ans).\n"
    "The report goes to the console and to the listing file, the results to\n"
    "PELTOVAR.RES and the echo of the answers to PELTECHO.FIL, in the current\n"
    "directory.\n"
    "\n"
    "Each FILE names, in order, the data file or the listing file whose name is\n"
    "answered blank. An argument after -- is a FILE even when it begins with -.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the name and version and exit\n"
    "  --         end the options\n"
    "\n"
    "Exit status: 0 normal end; 1 run-time error; 2 fatal stop by a check, or a\n"
    "wrong option; 128+N ended by signal N.\n"
    "\n"
    "The manual: man peltovar\n";

bool writeAll(Platform& platform, int handle, std::string_view text, int& error) {
    return platform.writeBytes(handle, text.data(), static_cast<long>(text.size()), error);
}

// The argument as it can stand in a one-line message: control characters shown as '?'.
std::string printable(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (optionsEnded || !argument.starts_with('-')) {
            line.fileNames.push_back(argument);
            continue;
        }
        if (argument == END_OF_OPTIONS) {
            optionsEnded = true;
            continue;
        }
        const Option* option = findOption(argument);
        if (!option) {
            line.request = CommandLine::Request::refuse;
            line.refused = argument;
            return line;
        }
        // --help and --version answer at once, whatever follows.
        line.request = option->request;
        return line;
    }
    return line;
}

CommandLine readCommandLine(Platform& platform) {
    std::vector<std::string> arguments;
    for (int number = 1; number <= platform.argumentCount(); ++number)
        arguments.push_back(platform.argument(number));
    return parseCommandLine(arguments);
}

int answerCommandLine(Platform& platform, const CommandLine& line) {
    int error = 0;
    std::string text;
    switch (line.request) {
    case CommandLine::Request::refuse:
        text = "peltovar: unknown option '" + printable(line.refused) +
               "'; try 'peltovar --help'\n";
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
