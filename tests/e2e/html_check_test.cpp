// The pages of --html through an HTML checker (tidy -errors -q): the page of
// every job of tests/jobs that has one, as the folder expects it, and the
// page of a job of 20 columns with a row that cannot be tested, with
// --simulate, titled and without a title; none may have an error or a
// warning. Skipped without tidy
// ($PELTOVAR_TIDY, else tidy on the PATH or /usr/bin/tidy).
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

const fs::path JOBS = fs::path(PELTOVAR_SOURCE_DIR) / "tests" / "jobs";
// tidy's exit status: 0 clean, 1 warnings only, 2 errors.
constexpr int TIDY_ERRORS = 2;

std::optional<fs::path> findTidy() {
    if (const char* given = std::getenv("PELTOVAR_TIDY"); given != nullptr && *given != '\0')
        return fs::path(given);
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        const std::string text = path;
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t colon = text.find(':', at);
            if (colon == std::string::npos) colon = text.size();
            const fs::path candidate = fs::path(text.substr(at, colon - at)) / "tidy";
            if (colon > at && ::access(candidate.c_str(), X_OK) == 0) return candidate;
            at = colon + 1;
        }
    }
    if (::access("/usr/bin/tidy", X_OK) == 0) return fs::path("/usr/bin/tidy");
    return std::nullopt;
}

// tidy's verdict on the page: its status and what it said.
void expectNoErrors(const fs::path& tidy, const fs::path& page, const fs::path& work) {
    const fs::path out = work / "tidy.out", err = work / "tidy.err";
    const int status = runTool({tidy.string(), "-errors", "-q", page.string()}, out, err,
                               std::chrono::seconds(60));
    EXPECT_GE(status, 0) << "tidy did not run";
    EXPECT_LT(status, TIDY_ERRORS) << fileText(err);
    // Not even a warning.
    EXPECT_EQ("", fileText(err)) << page;
}

TEST(HtmlCheckTest, EveryExpectedPageHasNoError) {
    const std::optional<fs::path> tidy = findTidy();
    if (!tidy) GTEST_SKIP() << "no tidy";
    ScratchDir dir("tidy");
    int pages = 0;
    for (const auto& job : fs::directory_iterator(JOBS)) {
        if (!fs::is_directory(job.path() / "after")) continue;
        for (const auto& file : fs::directory_iterator(job.path() / "after")) {
            if (file.path().extension() != ".html") continue;
            SCOPED_TRACE(file.path().string());
            expectNoErrors(*tidy, file.path(), dir.path());
            ++pages;
        }
    }
    EXPECT_GE(pages, 3);
}

// A title with the characters to escape, and none at all.
class HtmlCheckOfTitle : public ::testing::TestWithParam<const char*> {};

TEST_P(HtmlCheckOfTitle, PageWithSimulationAndAnUntestedRowHasNoError) {
    const std::optional<fs::path> tidy = findTidy();
    if (!tidy) GTEST_SKIP() << "no tidy";
    ScratchDir dir("tidy");
    std::string answers = std::string(GetParam()) + "\n0\nout.lst\n4 20\n1\n\n";
    for (int j = 0; j < 20; ++j) answers += j ? " .05" : ".05";
    answers += "\n";
    for (int row = 0; row < 4; ++row) {
        for (int j = 0; j < 20; ++j)
            answers += (j ? " " : "") + std::to_string(row == 2 ? 0 : 5 + (j * row) % 17);
        answers += "\n";
    }
    Launch launch;
    launch.console = Console::inputFile;
    launch.arguments = {"--html", "page.html", "--simulate", "50"};
    const RunResult result = runProgram(dir.path(), answers, launch);
    ASSERT_EQ(0, result.exitStatus) << result.err;
    expectNoErrors(*tidy, dir / "page.html", dir.path());
    EXPECT_NE(std::string::npos, fileText(dir / "page.html").find("<th>p_simulated</th>"));
}

INSTANTIATE_TEST_SUITE_P(Titles, HtmlCheckOfTitle, ::testing::Values("Twenty & <more>", ""));

}  // namespace
}  // namespace peltovar::testing
