// The command line: which arguments are options and which name files, and the
// answer when standard output cannot take the usage.
#include "control/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_settings.h"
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

struct AnswerCase {
    const char* what;
    Texts arguments;
    int status;
    std::string out;  // the whole of standard output; for the usage, its first line
    std::string err;
};

// An option that answers does so before the job: standard input is not read
// and no file is opened. Byte for byte the usage, the version and a refusal
// are in tests/jobs/option-*.
TEST(CommandLine, AnsweredBeforeTheJob) {
    const std::string usage = "Usage: peltovar [FILE]...\n";
    const AnswerCase cases[] = {
        {"--help after a file name", {"table.dat", "--help", "-x"}, 0, usage, ""},
        {"--version", {"--version"}, 0, "peltovar " + std::string(settings::VERSION) + "\n", ""},
        {"a lone dash after file names", {"table.dat", "out.lst", "-", "--help"}, 2, "",
         "peltovar: unknown option '-'; try 'peltovar --help'\n"},
        {"control characters shown as ?", {"--a\nb\x1b"}, 2, "",
         "peltovar: unknown option '--a?b?'; try 'peltovar --help'\n"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPlatform platform;
        platform.standardInput = "Job\n1\ntable.dat\nout.lst\n1 2\n0\n\n1 1\n";
        platform.files[platform.fullPath("table.dat")] = "1 2\r\n";
        platform.arguments = c.arguments;
        EXPECT_EQ(c.status, runJob(platform));
        const std::string& out = platform.standardOutput;
        EXPECT_EQ(c.out, c.out == usage ? out.substr(0, out.find('\n') + 1) : out);
        EXPECT_EQ(c.err, platform.standardError);
        EXPECT_EQ(0u, platform.inputPosition);
        EXPECT_EQ(1u, platform.files.size());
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
