// The command line: which arguments are options and which name files, and the
// answer when standard output cannot take the usage.
#include "control/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "control/run_job.h"
#include "tests/support/memory_platform.h"

namespace peltovar {
namespace {

using Request = CommandLine::Request;
using Texts = std::vector<std::string>;

// What one parse should leave behind. Every field is compared in each case, refused ones included,
// so names gathered before the refusal are pinned as well as the message.
struct ParseCase {
    const char* what;
    Texts arguments;
    Request request;
    Texts fileNames;  // the names before the deciding option
    std::string csvFileName;
    std::string refusal;
};

// Arguments are taken from left to right until one decides: --help, --version or a refusal. What
// was gathered by then stays, and what follows has no effect, so "--csv rows.csv --help" asks for
// help with rows.csv already stored. An option that needs a value takes the next argument unseen:
// in "--csv --help -" the file is "--help" and the refusal is for "-". For the same reason a "--"
// that serves as the file name does not end the options.
TEST(CommandLine, OptionsAndFileNames) {
    // Exactly at the limit on file names, so it is accepted, and one more character makes a name
    // that is refused.
    const std::string longest(80, 'c');
    // The device cases ignore letter case and look at the part before the last dot: "con.csv" is
    // refused for its "con", while "err.x.csv" leaves "err.x", an ordinary name. "User" is a
    // device only without an extension, and a folder in front, as in "out/con", makes any of these
    // cases a file. A second --csv is refused even if it repeats the same name, and the first name
    // is kept.
    const ParseCase cases[] = {
        {"no argument", {}, Request::runJob, {}, "", ""},
        {"file names in order", {"table.dat", "out.lst"}, Request::runJob,
         {"table.dat", "out.lst"}, "", ""},
        {"blank and empty arguments are names", {"", "  "}, Request::runJob, {"", "  "}, "", ""},
        {"--help", {"--help"}, Request::showHelp, {}, "", ""},
        {"--version", {"--version"}, Request::showVersion, {}, "", ""},
        {"an option after a file name", {"table.dat", "--version"}, Request::showVersion,
         {"table.dat"}, "", ""},
        {"the first option decides", {"--help", "-x"}, Request::showHelp, {}, "", ""},
        {"a refused option before --help", {"-x", "--help"}, Request::refuse, {}, "",
         "unknown option '-x'"},
        {"a short option", {"-h"}, Request::refuse, {}, "", "unknown option '-h'"},
        {"a lone dash", {"-"}, Request::refuse, {}, "", "unknown option '-'"},
        {"an option with a value it does not take", {"--help=all"}, Request::refuse, {}, "",
         "unknown option '--help=all'"},
        {"an unknown option after a name", {"table.dat", "--list"}, Request::refuse, {"table.dat"},
         "", "unknown option '--list'"},
        {"-- ends the options", {"--", "--help", "-x.lst", "-"}, Request::runJob,
         {"--help", "-x.lst", "-"}, "", ""},
        {"a second -- is a name", {"a.dat", "--", "--", "b.lst"}, Request::runJob,
         {"a.dat", "--", "b.lst"}, "", ""},
        // --csv FILE
        {"--csv and its file between names", {"a.dat", "--csv", "rows.csv", "b.lst"},
         Request::runJob, {"a.dat", "b.lst"}, "rows.csv", ""},
        {"--csv=FILE", {"--csv=rows.csv", "a.dat"}, Request::runJob, {"a.dat"}, "rows.csv", ""},
        {"the next argument is the file, whatever it begins with", {"--csv", "--help", "-"},
         Request::refuse, {}, "--help", "unknown option '-'"},
        {"a file named -- does not end the options", {"--csv", "--", "-x"}, Request::refuse, {},
         "--", "unknown option '-x'"},
        {"after -- --csv is a name", {"--", "--csv", "rows.csv"}, Request::runJob,
         {"--csv", "rows.csv"}, "", ""},
        {"blanks around the file are not part of it", {"--csv", "  rows.csv "}, Request::runJob,
         {}, "rows.csv", ""},
        {"a name of 80 characters", {"--csv", longest}, Request::runJob, {}, longest, ""},
        {"--help after --csv FILE", {"--csv", "rows.csv", "--help"}, Request::showHelp, {},
         "rows.csv", ""},
        {"--csv without its file", {"a.dat", "--csv"}, Request::refuse, {"a.dat"}, "",
         "option '--csv' needs a file name"},
        {"--csv= with nothing after it", {"--csv="}, Request::refuse, {}, "",
         "option '--csv' needs a file name"},
        {"a blank file", {"--csv", "   "}, Request::refuse, {}, "",
         "option '--csv' needs a file name"},
        {"--csv twice, even with the same file", {"--csv", "a.csv", "--csv=a.csv", "--help"},
         Request::refuse, {}, "a.csv", "option '--csv' given twice"},
        {"a name longer than 80 characters", {"--csv", longest + "d"}, Request::refuse, {}, "",
         "option '--csv': the file name '" + longest + "d' is longer than 80 characters"},
        {"the console", {"--csv", "CON"}, Request::refuse, {}, "",
         "option '--csv': 'CON' names a device, not a file"},
        {"the console with an extension", {"--csv=con.csv"}, Request::refuse, {}, "",
         "option '--csv': 'con.csv' names a device, not a file"},
        {"USER, the console", {"--csv", "User"}, Request::refuse, {}, "",
         "option '--csv': 'User' names a device, not a file"},
        {"standard error", {"--csv", "Err.csv"}, Request::refuse, {}, "",
         "option '--csv': 'Err.csv' names a device, not a file"},
        {"the null device", {"--csv", "nul"}, Request::refuse, {}, "",
         "option '--csv': 'nul' names a device, not a file"},
        {"USER with an extension is a file", {"--csv", "user.csv"}, Request::runJob, {},
         "user.csv", ""},
        {"the part before the last dot decides", {"--csv", "err.x.csv"}, Request::runJob, {},
         "err.x.csv", ""},
        {"a device name in a folder is a file", {"--csv", "out/con"}, Request::runJob, {},
         "out/con", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(c.request, line.request);
        EXPECT_EQ(c.fileNames, line.fileNames);
        EXPECT_EQ(c.csvFileName, line.csvFileName);
        EXPECT_EQ(c.refusal, line.refusal);
    }
}

// Has no request field: the loop derives the expected request from whether the refusal is empty.
struct HtmlCase {
    const char* what;
    Texts arguments;
    std::string htmlFileName;
    std::string csvFileName;
    std::string refusal;  // empty when taken
};

// --html takes its FILE as --csv does, and the two combine with --simulate
// and --seed in any order.
TEST(CommandLine, HtmlPage) {
    const std::string longest(80, 'h');
    // In "--html --csv" the second argument becomes the page's name, so the CSV name stays empty.
    // Whether --seed has its --simulate can be judged only after the last argument, since
    // "--seed=3" may come first; the page name is therefore already stored when that refusal is
    // made.
    const HtmlCase cases[] = {
        {"--html FILE", {"a.dat", "--html", "page.html", "b.lst"}, "page.html", "", ""},
        {"--html=FILE with blanks around it", {"--html= page.html "}, "page.html", "", ""},
        {"the next argument is the file", {"--html", "--csv"}, "--csv", "", ""},
        {"a name of 80 characters", {"--html", longest}, longest, "", ""},
        {"with --csv", {"--csv=r.csv", "--html", "p.html"}, "p.html", "r.csv", ""},
        {"--simulate with --html alone", {"--simulate", "20", "--html", "p.html"}, "p.html", "", ""},
        {"--simulate and --seed with both", {"--seed=3", "--html=p.html", "--simulate=5", "--csv=r.csv"},
         "p.html", "r.csv", ""},
        {"--html without its file", {"--html"}, "", "", "option '--html' needs a file name"},
        {"a blank file", {"--html=  "}, "", "", "option '--html' needs a file name"},
        {"a name longer than 80 characters", {"--html", longest + "l"}, "", "",
         "option '--html': the file name '" + longest + "l' is longer than 80 characters"},
        {"the console", {"--html", "con.html"}, "", "",
         "option '--html': 'con.html' names a device, not a file"},
        {"the null device", {"--html=NUL"}, "", "", "option '--html': 'NUL' names a device, not a file"},
        {"--html twice", {"--html", "a.html", "--html", "b.html"}, "a.html", "",
         "option '--html' given twice"},
        {"--seed with --html but no --simulate", {"--html", "p.html", "--seed", "1"}, "p.html", "",
         "option '--seed' needs option '--simulate'"},
    };
    for (const HtmlCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(c.refusal, line.refusal);
        // This holds because none of these cases asks for help or the version, so a line that is
        // not refused must run the job.
        EXPECT_EQ(c.refusal.empty(), line.request == Request::runJob);
        EXPECT_EQ(c.htmlFileName, line.htmlFileName);
        EXPECT_EQ(c.csvFileName, line.csvFileName);
    }
}

// With no value accepted, tables stays 0 and seed stays 1, and the refused cases expect these
// defaults. A value accepted before the refusal is kept: "--simulate 5" without an output file
// still leaves 5.
struct SimulationCase {
    const char* what;
    Texts arguments;
    std::int64_t tables;   // when taken
    std::uint64_t seed;    // when taken
    std::string refusal;   // empty when taken
};

TEST(CommandLine, SimulateAndSeed) {
    const std::string tablesRange = "from 1 to 10000000";
    const std::string seedRange = "a whole number from 0 to 18446744073709551615";
    // Both ends of each range are accepted and their neighbours outside are refused. The largest
    // seed is the largest unsigned 64-bit number, and one more must be refused, not wrap round to
    // 0. Values consist of digits alone, so "2e3" and "+20" fail, though blanks around a value are
    // dropped. In "--simulate --csv r.csv" the option takes "--csv" as its value, and the message
    // is about that value, not about a lacking output file.
    const SimulationCase cases[] = {
        {"neither", {"--csv", "r.csv"}, 0, 1, ""},
        {"--simulate with the default seed", {"--csv", "r.csv", "--simulate", "2000"}, 2000, 1, ""},
        {"--simulate= and --seed=", {"--seed=7", "--simulate=1", "--csv=r.csv"}, 1, 7, ""},
        {"the most tables and the largest seed",
         {"--csv", "r.csv", "--simulate", "10000000", "--seed", "18446744073709551615"}, 10000000,
         18446744073709551615u, ""},
        {"seed 0 and blanks around the values",
         {"--csv", "r.csv", "--simulate", " 5 ", "--seed", "0"}, 5, 0, ""},
        {"--simulate without its value", {"--csv", "r.csv", "--simulate"}, 0, 1,
         "option '--simulate' needs the number of tables to draw, " + tablesRange},
        {"--simulate= with nothing after it", {"--csv", "r.csv", "--simulate="}, 0, 1,
         "option '--simulate' needs the number of tables to draw, " + tablesRange},
        {"zero tables", {"--csv", "r.csv", "--simulate", "0"}, 0, 1,
         "option '--simulate': '0' is not a number of tables " + tablesRange},
        {"one table too many", {"--csv", "r.csv", "--simulate", "10000001"}, 0, 1,
         "option '--simulate': '10000001' is not a number of tables " + tablesRange},
        {"not a number", {"--csv", "r.csv", "--simulate", "2e3"}, 0, 1,
         "option '--simulate': '2e3' is not a number of tables " + tablesRange},
        {"a sign", {"--csv", "r.csv", "--simulate", "+20"}, 0, 1,
         "option '--simulate': '+20' is not a number of tables " + tablesRange},
        {"the next argument is the value", {"--simulate", "--csv", "r.csv"}, 0, 1,
         "option '--simulate': '--csv' is not a number of tables " + tablesRange},
        {"--simulate twice", {"--csv", "r.csv", "--simulate", "5", "--simulate", "5"}, 5, 1,
         "option '--simulate' given twice"},
        {"--simulate without --csv", {"--simulate", "5", "a.dat"}, 5, 1,
         "option '--simulate' needs option '--csv' or '--html': its p-values go to the CSV file or the page"},
        {"--seed without --simulate", {"--csv", "r.csv", "--seed", "3"}, 0, 3,
         "option '--seed' needs option '--simulate'"},
        {"--seed without its value", {"--csv", "r.csv", "--simulate", "5", "--seed"}, 5, 1,
         "option '--seed' needs a seed, " + seedRange},
        {"a seed of 2^64", {"--csv", "r.csv", "--simulate", "5", "--seed", "18446744073709551616"},
         5, 1, "option '--seed': '18446744073709551616' is not " + seedRange},
        {"a negative seed", {"--csv", "r.csv", "--simulate", "5", "--seed", "-1"}, 5, 1,
         "option '--seed': '-1' is not " + seedRange},
        {"--seed twice", {"--csv", "r.csv", "--simulate", "5", "--seed=1", "--seed=1"}, 5, 1,
         "option '--seed' given twice"},
        {"--help before a refused value", {"--help", "--simulate", "0"}, 0, 1, ""},
    };
    for (const SimulationCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(c.refusal, line.refusal);
        // Compared with refuse and not with runJob, because the last case is answered with the
        // help.
        EXPECT_EQ(c.refusal.empty(), line.request != Request::refuse);
        EXPECT_EQ(c.tables, line.simulatedTables);
        EXPECT_EQ(c.seed, line.seed);
    }
}

// The status is 0 for an answered option and 2 for a refused command line.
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
    const std::string usage =
        "Usage: peltovar [--csv FILE] [--html FILE] [--simulate B [--seed N]] [--] [FILE]...\n";
    // Control characters are written as two upper-case hexadecimal digits, a line feed as \x0A, so
    // that the message stays on one line whatever the argument contains.
    const AnswerCase cases[] = {
        {"--help after a file name", {"table.dat", "--help", "-x"}, 0, usage, ""},
        {"--version", {"--version"}, 0, "peltovar " + std::string(settings::VERSION) + "\n", ""},
        {"a lone dash after file names", {"table.dat", "out.lst", "-", "--help"}, 2, "",
         "peltovar: unknown option '-'; try 'peltovar --help'\n"},
        {"control characters shown as \\xNN", {"--a\nb\x1b"}, 2, "",
         "peltovar: unknown option '--a\\x0Ab\\x1B'; try 'peltovar --help'\n"},
        {"--csv refused after file names", {"table.dat", "out.lst", "--csv", "CON"}, 2, "",
         "peltovar: option '--csv': 'CON' names a device, not a file; try 'peltovar --help'\n"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPlatform platform;
        // Standard input holds the answers for a job, so one started by mistake would find
        // something to read and move inputPosition away from 0.
        platform.standardInput = "Job\n1\ntable.dat\nout.lst\n1 2\n0\n\n1 1\n";
        // The only file present at the start; a count other than 1 afterwards means that something
        // was created or removed.
        platform.files[platform.fullPath("table.dat")] = "1 2\r\n";
        platform.arguments = c.arguments;
        EXPECT_EQ(c.status, runJob(platform));
        const std::string& out = platform.standardOutput;
        // Only the first line of the usage is compared, up to and including its line feed. If the
        // output had no line feed, find would return npos, npos + 1 would wrap to 0 and the empty
        // string would fail the comparison. Other answers are compared whole.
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
        // A limit of 0 leaves no room for even the first byte, so standard output must still be
        // empty afterwards.
        platform.standardOutputLimit = 0;
        // Status 1 sets lost output apart from a refused command line, which ends with 2: the
        // option itself was valid here.
        EXPECT_EQ(1, runJob(platform));
        EXPECT_EQ("", platform.standardOutput);
        EXPECT_EQ("peltovar: cannot write to standard output: Broken pipe\n",
                  platform.standardError);
        // The platform starts without files, so any entry here would have been made by the run.
        EXPECT_TRUE(platform.files.empty());
    }
}

}  // namespace
}  // namespace peltovar
