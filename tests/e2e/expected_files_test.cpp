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
//
// Every job that does not ask for a CSV file itself runs once more with
// --csv before its arguments: the console, standard error, the status and
// every file must be the same as without it, and the CSV file must hold a
// line for each record the run wrote to PELTOVAR.RES, or be left as it was.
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

// A job's folder name as a test name.
std::string identifier(const std::string& job) {
    std::string name;
    for (char c : job) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::string testName(const ::testing::TestParamInfo<JobRun>& info) {
    return identifier(info.param.job) + (info.param.replay ? "_replayed" : "");
}

// What one run left: standard output, standard error, the exit status and
// every file of the working directory, date line masked.
struct Outputs {
    std::string console;
    std::string errors;
    std::string status;
    std::map<std::string, std::string> files;
};

// The CSV file of the runs with --csv; no job has a file of that name.
constexpr char CSV_FILE[] = "ROWS.CSV";
// What the CSV file holds before such a run.
const std::string CSV_BEFORE = "a file of the user's\r\n";

// The job's run; withCsv: with --csv CSV_FILE before its arguments, and
// CSV_FILE holding CSV_BEFORE.
Outputs run(const fs::path& job, const std::string& input, bool withCsv = false) {
    ScratchDir dir("job");
    if (fs::is_directory(job / "before"))
        fs::copy(job / "before", dir.path(), fs::copy_options::recursive);
    Launch launch;
    launch.console = Console::inputFile;
    launch.arguments = argumentsOf(job);
    if (withCsv) {
        writeFile(dir / CSV_FILE, CSV_BEFORE);
        launch.arguments.insert(launch.arguments.begin(), {"--csv", CSV_FILE});
    }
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

// Expects the outputs to be those the job's folder holds.
void expectJobOutputs(const fs::path& job, const Outputs& actual) {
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
    expectJobOutputs(job, actual);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ExpectedFilesTest, ::testing::ValuesIn(jobRuns()), testName);

// The jobs whose arguments do not ask for a CSV file.
std::vector<std::string> jobsWithoutCsv() {
    std::vector<std::string> jobs;
    for (const std::string name : JOB_FOLDERS) {
        const std::vector<std::string> arguments = argumentsOf(JOBS / name);
        if (std::none_of(arguments.begin(), arguments.end(),
                         [](const std::string& a) { return a.starts_with("--csv"); }))
            jobs.push_back(name);
    }
    return jobs;
}

// The file's lines, each without its CR LF; a last line without CR LF, or an
// LF or CR within a line, fails.
std::vector<std::string> completeLines(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find(CRLF, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its CR LF: " << visible(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        if (lines.back().find_first_of("\r\n") != std::string::npos)
            ADD_FAILURE() << "a line end within a line: " << visible(lines.back());
        at = end + 2;
    }
    return lines;
}

class WithCsvTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WithCsvTest, ChangesNothingElseAndHoldsALineForEveryResultsRecord) {
    const fs::path job = JOBS / GetParam();
    SCOPED_TRACE(GetParam() + ": " + readFile(job / "about").value_or("(no about file)"));
    if (updating()) GTEST_SKIP() << "updating the expected files";
    Outputs actual = run(job, contentsOf(job / "answers"), true);
    ASSERT_EQ(1u, actual.files.count(CSV_FILE)) << CSV_FILE << " is gone";
    const std::string csv = actual.files[CSV_FILE];
    actual.files.erase(CSV_FILE);
    expectJobOutputs(job, actual);

    // The records this run wrote to PELTOVAR.RES (none when it left the file as it was).
    const std::string results = readFile(job / "after" / "PELTOVAR.RES").value_or("");
    std::size_t records = 0;
    for (std::size_t at = results.find(CRLF); at != std::string::npos; at = results.find(CRLF, at + 2))
        ++records;
    if (records == 0 || actual.status != "0\n") {
        // The run ended before its last row was tested: the CSV file is
        // written only after it.
        EXPECT_BYTES(CSV_BEFORE, csv);
        return;
    }
    const std::vector<std::string> lines = completeLines(csv);
    ASSERT_EQ(records + 1, lines.size()) << visible(csv.substr(0, 2000));
    const std::vector<std::string> header = fieldsOf(lines[0]);
    // Six fields of the row, four of each column, five figures at the end.
    const std::size_t columns = (header.size() - 11) / 4;
    ASSERT_GE(columns, 2u);
    EXPECT_EQ(11 + 4 * columns, header.size());
    EXPECT_TRUE(lines[0].starts_with("row,total,chi_square,df,p_value,flag,observed_1,expected_1,"
                                     "residual_1,residual_flag_1,observed_2,"))
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with(",residual_flag_" + std::to_string(columns) +
                                   ",p_holm,q_bh,min_expected,cells_below_5,effect_w"))
        << lines[0];
    for (std::size_t row = 1; row < lines.size(); ++row) {
        SCOPED_TRACE(lines[row]);
        const std::vector<std::string> fields = fieldsOf(lines[row]);
        ASSERT_EQ(header.size(), fields.size());
        EXPECT_EQ(std::to_string(row), fields[0]);
        EXPECT_EQ(std::to_string(columns - 1), fields[3]);
        for (char c : lines[row]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not ASCII: " << visible(lines[row]);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, WithCsvTest, ::testing::ValuesIn(jobsWithoutCsv()),
                         [](const ::testing::TestParamInfo<std::string>& job) {
                             return identifier(job.param);
                         });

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
