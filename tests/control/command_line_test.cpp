// The command line: which arguments are options and which name files, and the
// answer when standard output cannot take the usage.
#include "control/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/run_job.h"
#include "recordio/memory_platform.h"

namespace peltovar {
namespace {

using Request = CommandLine::Request;
using Texts = std::vector<std::string>;

struct ParseCase {
    const char* what;
    Texts arguments;
    Request request;
    Texts fileNames;  // the names before the deciding option
    std::string refused;
};

TEST(CommandLine, OptionsAndFileNames) {
    const ParseCase cases[] = {
        {"no argument", {}, Request::runJob, {}, ""},
        {"file names in order", {"table.dat", "out.lst"}, Request::runJob,
         {"table.dat", "out.lst"}, ""},
        {"blank and empty arguments are names", {"", "  "}, Request::runJob, {"", "  "}, ""},
        {"--help", {"--help"}, Request::showHelp, {}, ""},
        {"--version", {"--version"}, Request::showVersion, {}, ""},
        {"an option after a file name", {"table.dat", "--version"}, Request::showVersion,
         {"table.dat"}, ""},
        {"the first option decides", {"--help", "-x"}, Request::showHelp, {}, ""},
        {"a refused option before --help", {"-x", "--help"}, Request::refuse, {}, "-x"},
        {"a short option", {"-h"}, Request::refuse, {}, "-h"},
        {"a lone dash", {"-"}, Request::refuse, {}, "-"},
        {"an option with a value it does not take", {"--help=all"}, Request::refuse, {},
         "--help=all"},
        {"an unknown option after a name", {"table.dat", "--list"}, Request::refuse, {"table.dat"},
         "--list"},
        {"-- ends the options", {"--", "--help", "-x.lst", "-"}, Request::runJob,
         {"--help", "-x.lst", "-"}, ""},
        {"a second -- is a name", {"a.dat", "--", "--", "b.lst"}, Request::runJob,
         {"a.dat", "--", "b.lst"}, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(c.request, line.request);
        EXPECT_EQ(c.fileNames, line.fileNames);
        EXPECT_EQ(c.refused, line.refused);
    }
}

// The usage and the version to a standard output that refuses them: status 1,
// one line on standard error, and no file.
TEST(CommandLine, StandardOutputLostForTheUsage) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        MemoryPlatform platform;
        platform.arguments = {option};
        platform.standardOutputLimit = 0;
        EXPECT_EQ(1, runJob(platform));
        EXPECT_EQ("", platform.standardOutput);
        EXPECT_EQ("peltovar: cannot write to standard output: Broken pipe\n",
                  platform.standardError);
        EXPECT_TRUE(platform.files.empty());
    }
}

}  // namespace
}  // namespace peltovar
