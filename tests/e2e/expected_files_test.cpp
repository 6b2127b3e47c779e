// The jobs of tests/jobs/<job>/, each run by the built program in a fresh
// directory and compared byte for byte with the files the folder expects:
//
//   answers    standard input (a regular file, as with "peltovar < answers")
//   arguments  the command-line arguments, one a line (only some jobs)
//   before/    the files of the working directory before the run
//   console    standard output
//   stderr     standard error
//   status     the exit status
//   after/     every file the run created or changed; a file of before/ that
//              is not in after/ must be left as it was, and no other file may
//              appear
//   replay     present when a copy of after/PELTECHO.FIL as standard input
//              repeats the job: the same console, files and status
//   about      what the job shows
//
// The listing's date and time line is masked, wherever it stands. With
// PELTOVAR_UPDATE_EXPECTED=1 in the environment the test writes the outputs
// of the built program into the folders instead (scripts/update-expected).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

const fs::path JOBS = fs::path(PELTOVAR_SOURCE_DIR) / "tests" / "jobs";
constexpr char ECHO_FILE[] = "PELTECHO.FIL";

bool updating() {
    const char* update = std::getenv("PELTOVAR_UPDATE_EXPECTED");
    return update != nullptr && std::string(update) == "1";
}

std::string contentsOf(const fs::path& path) {
    std::optional<std::string> bytes = readFile(path);
    if (!bytes) ADD_FAILURE() << path << " cannot be read";
    return bytes.value_or("");
}

// The regular files under a folder by their paths relative to it; none when
// the folder does not exist.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = contentsOf(entry.path());
    return files;
}

std::vector<std::string> argumentsOf(const fs::path& job) {
    std::vector<std::string> arguments;
    std::optional<std::string> text = readFile(job / "arguments");
    if (!text) return arguments;
    for (std::size_t at = 0; at < text->size();) {
        std::size_t lf = text->find('\n', at);
        if (lf == std::string::npos) lf = text->size();
        arguments.push_back(text->substr(at, lf - at));
        at = lf + 1;
    }
    return arguments;
}

struct JobRun {
    std::string job;  // the folder's name
    bool replay = false;
};

void PrintTo(const JobRun& run, std::ostream* out) {
    *out << run.job << (run.replay ? ", replayed from its echo file" : "");
}

// The folders of tests/jobs that hold answers, as found when the build was
// configured.
const char* const JOB_FOLDERS[] = {
#include "job_folders.inc"
};

std::vector<JobRun> jobRuns() {
    std::vector<JobRun> runs;
    for (const std::string name : JOB_FOLDERS) {
        runs.push_back({name, false});
        if (fs::exists(JOBS / name / "replay")) runs.push_back({name, true});
    }
    return runs;
}

std::string testName(const ::testing::TestParamInfo<JobRun>& info) {
    std::string name;
    for (char c : info.param.job) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    if (info.param.replay) name += "_replayed";
    return name;
}

// What one run left: standard output, standard error, the exit status and
// every file of the working directory, date line masked.
struct Outputs {
    std::string console;
    std::string errors;
    std::string status;
    std::map<std::string, std::string> files;
};

Outputs run(const fs::path& job, const std::string& input) {
    ScratchDir dir("job");
    if (fs::is_directory(job / "before"))
        fs::copy(job / "before", dir.path(), fs::copy_options::recursive);
    Launch launch;
    launch.console = Console::inputFile;
    launch.arguments = argumentsOf(job);
    const RunResult result = runProgram(dir.path(), input, launch);
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(0, result.signal) << "the program was killed by signal " << result.signal;
    Outputs outputs;
    outputs.console = maskDateLine(result.out);
    outputs.errors = result.err;
    outputs.status = std::to_string(result.exitStatus) + "\n";
    for (auto& [name, bytes] : filesUnder(dir.path())) outputs.files[name] = maskDateLine(bytes);
    return outputs;
}

// Writes the outputs as the folder's expected files.
void update(const fs::path& job, const Outputs& outputs) {
    writeFile(job / "console", outputs.console);
    writeFile(job / "stderr", outputs.errors);
    writeFile(job / "status", outputs.status);
    fs::remove_all(job / "after");
    const std::map<std::string, std::string> before = filesUnder(job / "before");
    for (const auto& [name, bytes] : outputs.files) {
        const auto kept = before.find(name);
        if (kept != before.end() && kept->second == bytes) continue;
        fs::create_directories((job / "after" / name).parent_path());
        writeFile(job / "after" / name, bytes);
    }
}

void expectSame(const std::string& what, const std::string& expected, const std::string& actual) {
    EXPECT_TRUE(expected == actual) << what << ": " << firstDifference(expected, actual);
}

class ExpectedFilesTest : public ::testing::TestWithParam<JobRun> {};

TEST_P(ExpectedFilesTest, LeavesExactlyTheExpectedBytes) {
    const JobRun& param = GetParam();
    const fs::path job = JOBS / param.job;
    SCOPED_TRACE(param.job + ": " + readFile(job / "about").value_or("(no about file)"));
    if (updating() && param.replay) GTEST_SKIP() << "updating the expected files";
    const std::string input =
        param.replay ? contentsOf(job / "after" / ECHO_FILE) : contentsOf(job / "answers");
    const Outputs actual = run(job, input);
    if (updating()) {
        update(job, actual);
        return;
    }
    expectSame("console", contentsOf(job / "console"), actual.console);
    expectSame("stderr", contentsOf(job / "stderr"), actual.errors);
    expectSame("status", contentsOf(job / "status"), actual.status);

    std::map<std::string, std::string> expected = filesUnder(job / "before");
    for (auto& [name, bytes] : filesUnder(job / "after")) expected[name] = bytes;
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.files.find(name);
        if (found == actual.files.end()) ADD_FAILURE() << name << " is missing after the run";
        else expectSame(fs::exists(job / "after" / name) ? "after/" + name : name + " (left as it was)",
                        bytes, found->second);
    }
    for (const auto& [name, bytes] : actual.files)
        if (expected.count(name) == 0)
            ADD_FAILURE() << name << " was written, but the job expects no such file:\n"
                          << visible(bytes.substr(0, 400));
}

INSTANTIATE_TEST_SUITE_P(Jobs, ExpectedFilesTest, ::testing::ValuesIn(jobRuns()), testName);

// The masked line shows the local date and time of the run.
TEST(DateLineTest, ShowsTheLocalDateAndTimeOfTheRun) {
    ScratchDir dir("job");
    const std::time_t before = std::time(nullptr);
    const RunResult result = runProgram(dir.path(), contentsOf(JOBS / "job-keyboard-2x3" / "answers"),
                                        {.console = Console::inputFile});
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(0, result.exitStatus) << visible(result.err);
    const std::string listing = readFile(dir / "out.lst").value_or("");
    const std::size_t at = listing.find("Date: ");
    ASSERT_NE(std::string::npos, at) << visible(listing.substr(0, 2000));
    ASSERT_GE(at, 25u);
    EXPECT_EQ(CRLF + blanks(23), listing.substr(at - 25, 25));
    std::tm when{};
    int day = 0, month = 0, year = 0;
    ASSERT_EQ(6, std::sscanf(listing.c_str() + at, "Date: %2d-%2d-%4d ; Time: %2d:%2d:%2d", &day,
                             &month, &year, &when.tm_hour, &when.tm_min, &when.tm_sec));
    when.tm_mday = day;
    when.tm_mon = month - 1;
    when.tm_year = year - 1900;
    when.tm_isdst = -1;
    const std::time_t shown = std::mktime(&when);
    EXPECT_LE(before - 1, shown);
    EXPECT_GE(after + 1, shown);
}

}  // namespace
}  // namespace peltovar::testing
