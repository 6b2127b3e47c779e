// The page's texts of the user's, run in-process: each title read as UTF-8
// when all of it is valid UTF-8, else as code page 437, escaped, with the
// characters a page may not hold replaced; and the figures of a row as the
// listing prints them.
#include "report/html_page.h"

#include <string>

#include <gtest/gtest.h>

#include "control/run_job.h"
#include "tests/support/memory_platform.h"

namespace peltovar {
namespace {

// The page of a job of one row of 2 columns titled `title`.
std::string pageOf(const std::string& title, const std::string& row = "3 5") {
    MemoryPlatform platform;
    platform.standardInput = title + "\n0\nout.lst\n1 2\n0\n\n1 1\n" + row + "\n";
    platform.arguments = {"--html", "page.html"};
    EXPECT_EQ(0, runJob(platform)) << platform.standardError;
    return platform.file("page.html");
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) return "(no " + from + ")";
    const std::size_t end = text.find(to, start + from.size());
    return text.substr(start + from.size(), end - start - from.size());
}

struct TitleCase {
    const char* what;
    std::string title;  // as typed
    std::string shown;  // in the page's h1
};

TEST(HtmlPage, TitlesAreDecodedAndEscaped) {
    const TitleCase cases[] = {
        {"the characters to escape", "A<b>&\"c'", "A&lt;b&gt;&amp;&quot;c&#39;"},
        {"valid UTF-8 as typed", "Jyv\xC3\xA4skyl\xC3\xA4 \xE2\x80\x93 \xF0\x9F\x98\x80",
         "Jyv\xC3\xA4skyl\xC3\xA4 \xE2\x80\x93 \xF0\x9F\x98\x80"},
        {"code page 437", "M\x81nchen \x84\x94", "M\xC3\xBCnchen \xC3\xA4\xC3\xB6"},
        {"an overlong sequence is not UTF-8", "\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},
        {"a surrogate is not UTF-8", "\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},
        {"a cut sequence is not UTF-8", "ok \xE2\x80", "ok \xCE\x93\xC3\x87"},
        {"one byte of code page 437 makes all of it so", "\xC3\xA4\x84",
         "\xE2\x94\x9C\xC3\xB1\xC3\xA4"},
        {"a C1 control in UTF-8 is replaced", "a\xC2\x85z", "a\xEF\xBF\xBDz"},
        {"blanks around the title do not count", "  Title  ", "Title"},
        {"no title", "", "PELTOVAR: a job without a title"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = pageOf(c.title);
        EXPECT_EQ(c.shown, between(page, "<h1>", "</h1>"));
        EXPECT_EQ(c.title.empty() ? "PELTOVAR" : "PELTOVAR: " + c.shown,
                  between(page, "<title>", "</title>"));
    }
}

struct RowCase {
    const char* what;
    std::string row;
    std::string cells;  // the results table's line of the row
};

// Expected frequencies of 4 and 4 for a row total of 8, so that the figures
// are exact.
TEST(HtmlPage, RowFiguresAsTheListingPrintsThem) {
    const RowCase cases[] = {
        {"residuals below 1 without a zero", "3 5",
         "<tr><td>1</td><td>.50</td><td></td><td>.480</td><td>.480</td><td>3</td><td>4.00</td>"
         "<td>-.50</td><td>5</td><td>4.00</td><td>.50</td></tr>"},
        {"a flagged row and residuals", "0 8",
         "<tr><td>1</td><td>8.00</td><td class=\"fa\">!</td><td>4.68E-03</td><td>4.68E-03</td>"
         "<td>0</td><td>4.00</td><td class=\"n1\">-2.00</td><td>8</td><td>4.00</td>"
         "<td class=\"p1\">2.00</td></tr>"},
        {"a row that cannot be tested", "0 0",
         "<tr><td>1</td><td>NaN</td><td></td><td>n/a</td><td>n/a</td><td>0</td><td>.00</td>"
         "<td class=\"x\">NaN</td><td>0</td><td>.00</td><td class=\"x\">NaN</td></tr>"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = pageOf("Row", c.row);
        EXPECT_EQ(c.cells, between(page, "<tbody>\r\n", "\r\n"));
    }
}

}  // namespace
}  // namespace peltovar
