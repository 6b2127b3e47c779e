// End-to-end options: --help, --version and a refused option are answered
// before any file is opened; "--" ends the options, and the arguments after
// it name files for blank file names as any other argument does.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "tests/e2e/e2e_support.h"

namespace peltovar::e2e {
namespace {

// The directory of a run answered by an option: afterwards it holds this and
// nothing else (an opening of PELTECHO.FIL or PELTOVAR.RES would create it).
const std::map<std::string, std::string> EARLIER_FILES = {{"table.dat", "1 2\r\n"}};

// A job that would run, so that an option that let it run would show.
const std::string JOB = lines({"Option test", "1", "table.dat", "out.lst", "1 2", "0", "", "1 1"});

// The usage itself is checked below.
constexpr char USAGE[] = "<the usage>";

struct AnsweredCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

TEST(Options, AnsweredWithoutOpeningAnyFile) {
    const std::string version = std::string("peltovar ") + settings::VERSION + "\n";
    const std::string refusedX = "peltovar: unknown option '-x'; try 'peltovar --help'\n";
    const AnsweredCase cases[] = {
        {"--help", {"--help"}, 0, USAGE, ""},
        {"--help after a file name", {"table.dat", "--help", "-x"}, 0, USAGE, ""},
        {"--version", {"--version"}, 0, version, ""},
        {"-x", {"-x"}, 2, "", refusedX},
        {"-x after file names", {"table.dat", "out.lst", "-x", "--help"}, 2, "", refusedX},
        {"a lone dash", {"-"}, 2, "", "peltovar: unknown option '-'; try 'peltovar --help'\n"},
        {"a control character is shown as ?", {"--a\nb"}, 2, "",
         "peltovar: unknown option '--a?b'; try 'peltovar --help'\n"},
    };
    for (const AnsweredCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = runProgram({JOB, c.args, EARLIER_FILES});
        EXPECT_EQ(c.status, outcome.status);
        EXPECT_EQ(c.err, outcome.errors);
        if (c.out == USAGE)
            EXPECT_TRUE(outcome.console.starts_with("Usage: peltovar [FILE]...\n")) << outcome.console;
        else
            EXPECT_EQ(c.out, outcome.console);
        EXPECT_EQ(EARLIER_FILES, outcome.files);
    }
}

// The usage: the synopsis, where the job comes from, the options, the exit
// statuses and the manual, in plain lines for a terminal of 80 columns.
TEST(Options, UsageText) {
    const Outcome outcome = runProgram({"", {"--help"}, {}});
    const std::string& usage = outcome.console;
    for (const char* piece : {"Usage: peltovar [FILE]...\n       peltovar --help | --version\n",
                              "standard input", "\n  --help ", "\n  --version ", "\n  --  ",
                              "Exit status: 0 ", "; 1 ", "; 2 ", "; 128+N ", "man peltovar\n"})
        EXPECT_NE(std::string::npos, usage.find(piece)) << piece;
    EXPECT_EQ(std::string::npos, usage.find('\r'));
    std::size_t start = 0;
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
    EXPECT_EQ(usage.size(), start) << "the last line has no line end";
}

// "--" ends the options: the arguments after it fill blank file names even
// when they begin with "-", as the arguments of a run without options do.
TEST(Options, DoubleDashEndsTheOptions) {
    const std::string job = lines({"Dash names", "1", "", "", "2 2", "0", "", "1 1"});
    const std::string table = "10 20\r\n5 5\r\n";
    const Outcome plain = runProgram({job, {"t.dat", "o.lst"}, {{"t.dat", table}}});
    ASSERT_EQ(0, plain.status) << plain.errors;
    struct DashCase {
        std::vector<std::string> args;
        std::string dataName, listingName;
    };
    const DashCase cases[] = {
        {{"--", "-t.dat", "-o.lst"}, "-t.dat", "-o.lst"},
        {{"t.dat", "--", "--help"}, "t.dat", "--help"},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome dashed = runProgram({job, c.args, {{c.dataName, table}}});
        EXPECT_EQ(0, dashed.status);
        EXPECT_EQ("", dashed.errors);
        EXPECT_EQ(plain.console, dashed.console);
        ASSERT_EQ(1u, dashed.files.count(c.listingName));
        EXPECT_EQ(maskDateLine(plain.files.at("o.lst")),
                  maskDateLine(dashed.files.at(c.listingName)));
        EXPECT_EQ(plain.files.at("PELTOVAR.RES"), dashed.files.at("PELTOVAR.RES"));
        EXPECT_EQ(plain.files.at("PELTECHO.FIL"), dashed.files.at("PELTECHO.FIL"));
    }
}

}  // namespace
}  // namespace peltovar::e2e
