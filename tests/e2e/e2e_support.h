// End-to-end support: runs the built program in a scratch directory and
// builds the bytes that a job must leave on the console and in its files.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "tests/test_support.h"

namespace peltovar::e2e {

using Records = std::vector<std::string>;

inline const std::string CRLF = "\r\n";

// ---------------------------------------------------------------------------
// Running the program

// One run: standard input, the arguments after the program's name, and the
// files that the working directory holds before the run.
struct ProgramRun {
    std::string input;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
};

// What a run left: standard output, standard error, the exit status (-1 when
// the program did not exit by itself) and every file of the working directory.
struct Outcome {
    std::string console;
    std::string errors;
    int status = -1;
    std::map<std::string, std::string> files;
};

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Typed lines, each ended by LF.
inline std::string lines(const std::vector<std::string>& typed) {
    std::string out;
    for (const std::string& line : typed)
        out += line + "\n";
    return out;
}

// Runs PELTOVAR_EXE in a fresh directory with standard input, output and error
// on files; a run that takes longer than a minute is killed and fails the test.
inline Outcome runProgram(const ProgramRun& run) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "peltovar_e2e_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
        return {};
    }
    const fs::path root = pattern;
    const fs::path work = root / "work";
    fs::create_directory(work);
    for (const auto& [name, bytes] : run.files)
        writeBytes(work / name, bytes);
    writeBytes(root / "stdin", run.input);
    const std::string inPath = (root / "stdin").string();
    const std::string outPath = (root / "stdout").string();
    const std::string errPath = (root / "stderr").string();

    std::vector<std::string> argText{PELTOVAR_EXE};
    argText.insert(argText.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(work.c_str()) != 0)
            ::_exit(126);
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(in);
        ::close(out);
        ::close(err);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        fs::remove_all(root);
        return outcome;
    }
    int waitStatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &waitStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &waitStatus, 0);
            ADD_FAILURE() << "the program did not end within a minute";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    outcome.console = readBytes(root / "stdout");
    outcome.errors = readBytes(root / "stderr");
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.is_regular_file())
            outcome.files[entry.path().filename().string()] = readBytes(entry.path());
    fs::remove_all(root);
    return outcome;
}

// The date and time line with its digits replaced by '#'. A line counts when
// it holds, after its leading blanks, Date: dd-mm-yyyy ; Time: hh:mm:ss and
// then its line end; only the first such line is masked.
inline constexpr char DATE_LAYOUT[] = "Date: ##-##-#### ; Time: ##:##:##\r";

inline std::string maskDateLine(std::string bytes) {
    const std::string layout = DATE_LAYOUT;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t at = start;
        while (at < bytes.size() && bytes[at] == ' ')
            ++at;
        bool match = at + layout.size() <= bytes.size();
        for (std::size_t i = 0; match && i < layout.size(); ++i) {
            const char c = bytes[at + i];
            match = layout[i] == '#' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                     : c == layout[i];
        }
        if (match) {
            for (std::size_t i = 0; i < layout.size(); ++i)
                if (layout[i] == '#')
                    bytes[at + i] = '#';
            return bytes;
        }
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Text helpers

inline std::string rep(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

inline std::string blanks(std::size_t count) {
    return std::string(count, ' ');
}

// Left-justified in `width` columns: cut or padded with blanks.
inline std::string pad(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, std::min(text.size(), width));
    out.append(width - out.size(), ' ');
    return out;
}

// A numeric field: right-justified in `width` columns, asterisks when too wide.
inline std::string field(const std::string& text, std::size_t width) {
    if (text.size() > width)
        return std::string(width, '*');
    return blanks(width - text.size()) + text;
}

inline std::string iw(long long value, std::size_t width) {
    return field(std::to_string(value), width);
}

// Code page 437 box-drawing characters.
inline const std::string H_RULE = "\xC4";    // ─
inline const std::string V_BAR = "\xB3";     // │
inline const std::string T_DOWN = "\xC2";    // ┬
inline const std::string CROSS = "\xC5";     // ┼
inline const std::string T_UP = "\xC1";      // ┴
inline const std::string DOUBLE_H = "\xCD";  // ═
inline const std::string DOUBLE_V = "\xBA";  // ║
inline const std::string CORNER_TL = "\xC9"; // ╔
inline const std::string CORNER_TR = "\xBB"; // ╗
inline const std::string CORNER_BL = "\xC8"; // ╚
inline const std::string CORNER_BR = "\xBC"; // ╝

// A disk file's bytes: every character, CR LF after each record.
inline std::string fileBytes(const Records& records) {
    std::string out;
    for (const std::string& r : records)
        out += r + CRLF;
    return out;
}

// List-directed records: integers in 12 columns, six to a record; doubles
// (given as their text) in 25 columns, three to a record.
inline Records listInts(const std::vector<long long>& values) {
    Records out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 6 == 0)
            out.emplace_back();
        out.back() += " " + iw(values[i], 11);
    }
    return out;
}

inline Records listReals(const std::vector<std::string>& texts) {
    Records out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i % 3 == 0)
            out.emplace_back();
        out.back() += " " + field(texts[i], 24);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The console as seen with standard input and output redirected: the first
// character of a record is carriage control; a record left open by the
// no-advance descriptor is continued, first character included, by the next
// record; reads do not touch the output line.

class ConsoleModel {
  public:
    void record(std::string text, bool leaveOpen = false) {
        if (text.empty())
            text = " ";
        if (noAdvance_) {
            out_ += text;
        } else {
            const char control = text[0];
            if (control == '0')
                out_ += lineOpen_ ? CRLF + CRLF : CRLF;
            else if (control == '1')
                out_ += "\r\n\f\b \r";
            else if (control == '+')
                out_ += "\r";
            else if (lineOpen_)
                out_ += CRLF;
            out_ += text.substr(1);
        }
        lineOpen_ = true;
        noAdvance_ = leaveOpen;
    }
    void records(const Records& texts) {
        for (const std::string& t : texts)
            record(t);
    }
    // Bytes written straight to standard output, past the unit.
    void direct(const std::string& bytes) { out_ += bytes; }
    bool lineOpen() const { return lineOpen_; }
    // The closing of the console at the end of the run.
    void close() {
        if (lineOpen_)
            out_ += CRLF;
    }
    // A stop with its message (the line state is not changed by the stop).
    void stop(const std::string& message) {
        if (lineOpen_)
            out_ += CRLF;
        out_ += message + CRLF;
        close();
    }
    const std::string& bytes() const { return out_; }

  private:
    std::string out_;
    bool lineOpen_ = false;
    bool noAdvance_ = false;
};

// ---------------------------------------------------------------------------
// The program's fixed records, in listing form (first character included).

inline constexpr char NORMAL_STOP[] = "Stop - Program terminated.";
inline constexpr char TOO_MANY_STOP[] =
    "FATAL ERROR: End of Execution; More categories (columns) than  can be accommodated.";
inline constexpr char TOO_FEW_STOP[] = "End of Execution; One or no category (column) specified.";
inline constexpr char DISTRIBUTION_STOP[] =
    " End of Execution, because error in input distribution";
inline constexpr char TOO_LARGE_STOP[] =
    "End of Execution; table too large for the working storage.";
inline constexpr int FATAL_STATUS = 2;

inline constexpr char PROMPT_TITLE[] = " Enter title of job - ";
inline constexpr char PROMPT_SOURCE[] = " Data from screen (=0) or from file (=1)    - ";
inline constexpr char PROMPT_DATA_FILE[] = " Enter name input file for frequencies      - ";
inline constexpr char PROMPT_LISTING[] = " Enter name of output file                  - ";
inline constexpr char PROMPT_SIZE[] = " Enter number of rows and columns           - ";
inline constexpr char PROMPT_DISTRIBUTION[] = " Input comparison distribution:               ";
inline constexpr char PROMPT_KIND[] = " Frequencies (=0), probabilities (=1)       - ";
inline constexpr char PROMPT_FORMAT_NOTE[] =
    " Data input format - invalid formats are taken to be FREE";
inline constexpr char PROMPT_FORMAT[] = " Enter integer data format; blank is free   - ";

static_assert(sizeof TOO_MANY_STOP == 83 + 1 && sizeof TOO_FEW_STOP == 56 + 1 &&
              sizeof DISTRIBUTION_STOP == 54 + 1);
static_assert(sizeof PROMPT_TITLE == 22 + 1 && sizeof PROMPT_FORMAT_NOTE == 57 + 1);
static_assert(sizeof PROMPT_SOURCE == 46 + 1 && sizeof PROMPT_DATA_FILE == 46 + 1 &&
              sizeof PROMPT_LISTING == 46 + 1 && sizeof PROMPT_SIZE == 46 + 1 &&
              sizeof PROMPT_DISTRIBUTION == 46 + 1 && sizeof PROMPT_KIND == 46 + 1 &&
              sizeof PROMPT_FORMAT == 46 + 1);

// The prompt of the blank-name procedure, written straight to standard output.
inline std::string fileNamePrompt(int unit) {
    return "File name missing or blank - please enter file name\r\nUNIT " + std::to_string(unit) +
           "? ";
}

inline Records banner() {
    return {blanks(31) + CORNER_TL + rep(DOUBLE_H, 10) + CORNER_TR,
            blanks(31) + DOUBLE_V + " PELTOVAR " + DOUBLE_V,
            blanks(31) + CORNER_BL + rep(DOUBLE_H, 10) + CORNER_BR,
            "",
            " Version 2.0 (1-11-97)" + blanks(27) + settings::CREDIT_1,
            blanks(41) + settings::CREDIT_2,
            blanks(41) + settings::CREDIT_3,
            "",
            " A program to compare the rows of a contingency table with a given",
            " probability distribution via a chi-square test.",
            " The standardised residuals will be printed and compared with the standard",
            " normal distribution.",
            ""};
}

// The date and time line as masked by maskDateLine.
inline std::string maskedDateLine() {
    return blanks(23) + "Date: ##-##-#### ; Time: ##:##:##";
}

inline Records doubleRule() {
    return {"", " " + rep(DOUBLE_H, 78), "", ""};
}

inline Records warningRows() {
    return {" WARNING:",
            " You have specified 0 or less rows. The number of rows has been reset at 1", "", ""};
}

inline Records fatalTooMany(int columns) {
    return {" FATAL ERROR: End of Execution",
            " Your distribution has " + iw(columns, 3) +
                " categories, but the program only cateres for 20",
            " If this is not an input error, please contact the author to adapt the program",
            std::string(" Please send e-mail to: ") + settings::MAINTAINER_EMAIL,
            "",
            ""};
}

inline Records fatalTooFew() {
    return {" FATAL ERROR: End of Exceution", " You have only specified a single category (column)",
            " This must be input error", "", ""};
}

inline Records fatalTooLarge(int rows, int columns) {
    return {" FATAL ERROR: End of Execution",
            " The table of" + iw(rows, 11) + " rows and" + iw(columns, 3) + " columns does not fit",
            " the working storage of at most 16384 cells.", "", ""};
}

// The job summary: title, data file name and listing name 80 characters
// each, the data format 40.
inline Records jobSummary(const std::string& title, const std::string& dataFile,
                          const std::string& listing, int rows, int columns, int kind,
                          const std::string& dataFormat) {
    return {"",
            " " + title,
            " " + rep(H_RULE, 78),
            pad(" Input table will be read from file", 46) + dataFile,
            pad(" Output listing will be written to file", 46) + listing,
            pad(" Number of rows", 46) + "= " + iw(rows, 3),
            pad(" Number of columns", 46) + "= " + iw(columns, 3),
            " Comparison distribution",
            pad("     (Frequencies = 0; probabilities = 1)", 46) + "= " + iw(kind, 3),
            " Data input format",
            "    " + dataFormat,
            ""};
}

inline Records echoNote() {
    return {" Note: Input may be reused after copying PELTECHO.FIL into",
            blanks(7) + "a file with a different name, say DATANAME.SET",
            blanks(7) + "Usage: PELTOVAR <DATANAME.SET", ""};
}

inline std::string distributionPrompt(int kind, int columns) {
    return kind == 0 ? " Supply frequencies of comparison distribution (" + iw(columns, 2) +
                           " numbers) in free format"
                     : " Supply probabilities of comparison distribution (" + iw(columns, 3) +
                           " numbers)";
}

inline Records probabilityWarning(const std::string& difference) {
    return {"",
            " WARNING:",
            " The probabilities supplied do not form a proper probability distribution,",
            " because they do not add to 1.00 within a tolerance of .01",
            " However, the difference is small enough so that this might",
            " be due to insufficient decimals of the input. Please check.",
            " The difference with 1.00 is " + field(difference, 6)};
}

inline Records probabilityFatal(const std::string& difference) {
    return {"", " FATAL ERROR: End of Execution",
            " The probabilities supplied do not form a proper probability distribution,",
            " because they do not add to 1.00 within a tolerance of .05",
            " The difference with 1.00 is " + field(difference, 6)};
}

// The distribution's values as printed, F6.3 texts; ten to a line.
inline Records distributionBlock(const std::vector<std::string>& values) {
    Records out{"", " The comparison probability distribution is:", rep(H_RULE, 44)};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 10 == 0)
            out.push_back(" ");
        out.back() += field(values[i], 6);
    }
    return out;
}

inline Records sumBlock(const std::string& sum) {
    return {"", " The sum of the probabilities is " + field(sum, 6)};
}

// The tabulated critical values for 1 to 20 degrees of freedom, as printed.
inline const std::array<std::array<const char*, 2>, 20> CRITICAL_VALUES{{
    {"3.84", "6.63"},   {"5.99", "9.21"},   {"7.81", "11.34"},  {"9.49", "13.28"},
    {"11.07", "15.09"}, {"12.59", "16.81"}, {"14.07", "18.48"}, {"15.51", "20.09"},
    {"16.92", "21.67"}, {"18.31", "23.21"}, {"19.68", "24.73"}, {"21.03", "26.22"},
    {"22.36", "27.69"}, {"23.68", "29.14"}, {"25.00", "30.58"}, {"26.30", "32.00"},
    {"27.59", "33.41"}, {"28.87", "34.81"}, {"30.14", "36.19"}, {"31.41", "37.57"},
}};

inline Records criticalBlock(int columns) {
    const int df = columns - 1;
    const auto& values = CRITICAL_VALUES[static_cast<std::size_t>(df - 1)];
    return {"",
            "",
            " The critical Chi-square values for this problem are:",
            " X2 = " + field(values[0], 8) + " for Alpha = .05, and",
            " X2 = " + field(values[1], 8) + " for Alpha = .01 with " + iw(df, 3) +
                " degrees-of-freedom",
            "",
            " Please note that the critical values are only available to the program in 2",
            " decimals. Significances of observed chi-squares very close to the critical",
            " ones might be in error. Please check.",
            "",
            ""};
}

inline std::string compactRule(const std::string& joint) {
    const std::string j2 = joint + joint;
    return " " + rep(H_RULE, 4) + j2 + rep(H_RULE, 14) + j2 + rep(H_RULE, 27) + j2 +
           rep(H_RULE, 32);
}

inline Records compactHeading() {
    const std::string v2 = V_BAR + V_BAR;
    return {"",
            "",
            blanks(27) + "RESULTS",
            compactRule(T_DOWN),
            " Row " + v2 + "  Chi-Square  " + v2 + "        Frequencies        " + v2 +
                " Standardised Residuals",
            "     " + v2 + blanks(14) + v2 + "    1    2    3    4    5  " + v2 +
                "   1      2      3      4      5",
            compactRule(CROSS)};
}

inline Records blockHeading() {
    return {"", "", "  RESULTS: Frequencies; Standardised residuals; Chi-Square (X2)",
            " " + rep(DOUBLE_H, 84)};
}

inline Records legend() {
    return {"Note: # indicates that the standardised residual is larger than 3.00",
            blanks(8) + "in absolute value;",
            "      ! indicates that the Chi-square value exceeds the .05 critical value;",
            "      * indicates that the Chi-square value exceeds the .05 critical value,",
            blanks(8) + "and is within .005 of the critical value."};
}

inline Records resultsNote(int columns) {
    return {"",
            "",
            " The output has also been written in machine-readable form to file",
            " PELTOVAR.RES in format:",
            "",
            " Row Nr, X2, Frequencies (in real format), Standardised Residuals",
            " (I3,F8.2," + iw(2 * columns, 2) + "F10.3)"};
}

inline Records closingRecords() {
    return {"", "", blanks(29) + "SUCCESFUL END OF PROGRAM"};
}

// ---------------------------------------------------------------------------
// A job and the bytes it must produce

// One row's results: F8.2 text of the chi-square and its flag, the F6.2 texts
// of the residuals with their flags, the results file's F10.3 texts.
struct RowCase {
    std::vector<int> frequencies;
    std::string chiSquare;
    char flag = ' ';
    std::vector<std::string> residuals;
    std::string residualFlags;
    std::vector<std::string> residualsInFile;
};

enum class Stage {
    NONE,
    TITLE,
    DATA_SOURCE,
    DATA_FILE,
    LISTING,
    SIZE,
    KIND,
    FORMAT,
    DISTRIBUTION,
    ROW
};
enum class Check { QUIET, WARNING, FATAL };

// A run-time error: where it strikes (for ROW, while row `row` is read) and its report.
struct Failure {
    Stage at = Stage::NONE;
    int row = 0;
    int number = 0;
    std::string statement; // OPEN, READ, WRITE or CLOSE
    std::string unit;
    std::string message;
};

inline std::string errorReport(const Failure& f) {
    return "\r\nrun-time error F" + std::to_string(f.number) + ": " + f.statement + "(" + f.unit +
           ")\r\n- " + f.message + "\r\n";
}

struct JobCase {
    std::string name;
    ProgramRun run;
    // The answers as read.
    std::string title;
    int dataSource = 0;
    std::string dataFileName; // asked for only when the data source is 1
    int dataFilePrompts = 0;  // prompts of the blank-name procedure for the data file
    std::string listingName;
    int listingPrompts = 0;
    std::string listingFile; // where the listing goes; "CON" is the console
    int rows = 0;
    int columns = 0;
    int kind = 0;
    std::string format;
    // The distribution: as echoed (list-directed texts) and as printed (F6.3).
    std::vector<std::string> distributionEcho;
    std::vector<std::string> distribution;
    std::string probabilitySum = "1.000";
    Check check = Check::QUIET;
    std::string difference; // F6.3 text, for a warning or a fatal stop
    std::vector<RowCase> table;
    std::optional<Failure> failure;
};

// The bytes a run must leave: console, standard error, exit status and the
// files of the working directory (the listing with its date line masked).
struct Expected {
    std::string console;
    std::string errors;
    int status = 0;
    std::map<std::string, std::string> files;
    std::string listingFile;
};

// Follows a job through the run's steps and collects what each writes.
class JobExpectation {
  public:
    explicit JobExpectation(const JobCase& job) : job_(job) {}

    Expected build() {
        const JobCase& j = job_;
        console_.records(banner());
        prompt(PROMPT_TITLE);
        if (failsAt(Stage::TITLE))
            return fail();
        echo({pad(j.title, 80)});
        prompt(PROMPT_SOURCE);
        if (failsAt(Stage::DATA_SOURCE))
            return fail();
        echo(listInts({j.dataSource}));
        if (j.dataSource == 1) {
            prompt(PROMPT_DATA_FILE);
            echo({pad(j.dataFileName, 80)});
            blankNamePrompts(9, j.dataFilePrompts);
            if (failsAt(Stage::DATA_FILE))
                return fail();
        }
        prompt(PROMPT_LISTING);
        echo({pad(j.listingName, 80)});
        blankNamePrompts(7, j.listingPrompts);
        if (failsAt(Stage::LISTING))
            return fail();
        listingOpen_ = true;
        prompt(PROMPT_SIZE);
        if (failsAt(Stage::SIZE))
            return fail();
        echo(listInts({j.rows, j.columns}));
        const int rowCount = j.rows <= 0 ? 1 : j.rows;
        if (j.rows <= 0)
            both(warningRows());
        if (j.columns > 20) {
            both(fatalTooMany(j.columns));
            return stop(TOO_MANY_STOP, FATAL_STATUS);
        }
        if (j.columns < 2) {
            both(fatalTooFew());
            return stop(TOO_FEW_STOP, FATAL_STATUS);
        }
        console_.record(PROMPT_DISTRIBUTION);
        prompt(PROMPT_KIND);
        if (failsAt(Stage::KIND))
            return fail();
        echo(listInts({j.kind}));
        console_.record(PROMPT_FORMAT_NOTE);
        prompt(PROMPT_FORMAT);
        if (failsAt(Stage::FORMAT))
            return fail();
        echo({pad(j.format, 40)});
        const bool freeFormat = j.format.empty() || j.format[0] != '(';

        toListing(banner());
        toListing({maskedDateLine()});
        toListing(doubleRule());
        const std::string dataFile =
            j.dataSource == 1 ? pad(j.dataFileName, 80) : pad("NO INPUT FILE FOR FREQUENCIES", 80);
        both(jobSummary(pad(j.title, 80), dataFile, pad(j.listingName, 80), rowCount, j.columns,
                        j.kind, freeFormat ? pad(" Free", 40) : pad(j.format, 40)));
        toListing(echoNote());
        if (static_cast<long long>(rowCount) * j.columns > 16384) {
            both(fatalTooLarge(rowCount, j.columns));
            return stop(TOO_LARGE_STOP, FATAL_STATUS);
        }

        console_.record(distributionPrompt(j.kind, j.columns));
        if (failsAt(Stage::DISTRIBUTION))
            return fail();
        echo(listReals(j.distributionEcho));
        if (j.check == Check::FATAL) {
            both(probabilityFatal(j.difference));
            return stop(DISTRIBUTION_STOP, FATAL_STATUS);
        }
        if (j.check == Check::WARNING)
            both(probabilityWarning(j.difference));
        both(distributionBlock(j.distribution));
        toListing(sumBlock(j.probabilitySum));

        const bool keyboard = j.dataSource != 1;
        if (keyboard)
            console_.records({"", " Supply " + iw(rowCount, 3) + " rows of " + iw(j.columns, 3) +
                                      " frequencies each, in free format"});
        for (int i = 1; i <= rowCount; ++i) {
            if (keyboard)
                console_.records({"/ Row " + iw(i, 3), ": "});
            if (failsAt(Stage::ROW, i))
                return fail();
            const RowCase& row = j.table.at(static_cast<std::size_t>(i - 1));
            if (keyboard)
                echo(listInts(
                    std::vector<long long>(row.frequencies.begin(), row.frequencies.end())));
        }

        both(criticalBlock(j.columns));
        const bool compact = j.columns <= 5;
        both(compact ? compactHeading() : blockHeading());
        for (int i = 1; i <= rowCount; ++i) {
            const RowCase& row = j.table.at(static_cast<std::size_t>(i - 1));
            if (compact) {
                both({compactLine(i, row)});
            } else {
                console_.records(frequencyBlock(i, row));
                console_.records(residualBlock(i, row));
                toListing(frequencyBlock(i, row));
                toListing(residualBlock(i, row));
            }
            results_.push_back(resultsRecord(i, row));
        }
        toListing({compact ? compactRule(T_UP) : " " + rep(H_RULE, 83)});
        toListing(legend());
        toListing(resultsNote(j.columns));
        toListing(closingRecords());
        console_.records(closingRecords());
        return stop(NORMAL_STOP, 0);
    }

    static std::string compactLine(int i, const RowCase& row) {
        const std::size_t n = row.frequencies.size();
        std::string line = " " + iw(i, 3) + " " + V_BAR + V_BAR +
                           "X2 = " + field(row.chiSquare, 8) + row.flag + V_BAR + V_BAR;
        for (int f : row.frequencies)
            line += iw(f, 5);
        line += blanks(5 * (5 - n)) + "  " + V_BAR + V_BAR;
        for (std::size_t c = 0; c < n; ++c)
            line += field(row.residuals[c], 6) + row.residualFlags[c];
        return line;
    }

    // The block layout: six values to a line. A full continuation line is
    // followed by an empty record when more values come (the group's slash,
    // then reversion); a full last line by one at the end of the statement
    // (the final scan runs through the slash).
    static Records blockLines(const std::string& first, const std::string& continuation,
                              const std::vector<std::string>& values) {
        Records out;
        for (std::size_t i = 0; i < values.size(); i += 6) {
            if (i >= 12)
                out.emplace_back();
            out.push_back(i == 0 ? first : continuation);
            for (std::size_t k = i; k < std::min(values.size(), i + 6); ++k)
                out.back() += values[k];
        }
        if (values.size() % 6 == 0)
            out.emplace_back();
        return out;
    }

    static Records frequencyBlock(int i, const RowCase& row) {
        std::vector<std::string> values;
        for (int f : row.frequencies)
            values.push_back(iw(f, 7));
        Records out{""};
        const Records body =
            blockLines(" FREQ.  " + iw(i, 3) + " " + V_BAR + "  X2 = " + field(row.chiSquare, 8) +
                           row.flag + " " + V_BAR + " ",
                       blanks(32), values);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    static Records residualBlock(int i, const RowCase& row) {
        std::vector<std::string> values;
        for (std::size_t c = 0; c < row.residuals.size(); ++c)
            values.push_back(field(row.residuals[c], 6) + row.residualFlags[c]);
        return blockLines(" ST.RES." + iw(i, 3) + " " + V_BAR + " " + blanks(15) + " " + V_BAR +
                              "  ",
                          blanks(33), values);
    }

    static std::string resultsRecord(int i, const RowCase& row) {
        std::string r = " " + iw(i, 3) + field(row.chiSquare, 8);
        for (int f : row.frequencies)
            r += field((f == 0 ? "" : std::to_string(f)) + ".000", 10);
        for (const std::string& res : row.residualsInFile)
            r += field(res, 10);
        return r;
    }

  private:
    bool failsAt(Stage stage, int row = 0) const {
        return job_.failure && job_.failure->at == stage &&
               (stage != Stage::ROW || job_.failure->row == row);
    }
    bool listingIsConsole() const { return job_.listingFile == "CON"; }

    void prompt(const std::string& text) { console_.record(text, true); }
    void echo(const Records& records) {
        echoWritten_ = true;
        echo_.insert(echo_.end(), records.begin(), records.end());
    }
    void toListing(const Records& records) {
        if (listingIsConsole()) {
            console_.records(records);
        } else {
            listingWritten_ = true;
            listing_.insert(listing_.end(), records.begin(), records.end());
        }
    }
    void both(const Records& records) {
        console_.records(records);
        toListing(records);
    }
    void blankNamePrompts(int unit, int count) {
        if (count > 0 && console_.lineOpen())
            console_.direct(CRLF);
        for (int k = 0; k < count; ++k)
            console_.direct(fileNamePrompt(unit));
    }

    // Files opened with status UNKNOWN keep their contents until the first write.
    void finish(Expected& x) {
        x.files = job_.run.files;
        auto settle = [&](const std::string& name, bool written, const Records& records) {
            if (written)
                x.files[name] = fileBytes(records);
            else
                x.files.emplace(name, "");
        };
        settle("PELTECHO.FIL", echoWritten_, echo_);
        settle("PELTOVAR.RES", !results_.empty(), results_);
        if (listingOpen_ && !listingIsConsole())
            settle(job_.listingFile, listingWritten_, listing_);
        x.listingFile = listingIsConsole() ? "" : job_.listingFile;
    }
    Expected stop(const std::string& message, int status) {
        console_.stop(message);
        Expected x;
        x.status = status;
        x.console = console_.bytes();
        finish(x);
        return x;
    }
    Expected fail() {
        console_.close();
        Expected x;
        x.status = 1;
        x.errors = errorReport(*job_.failure);
        x.console = console_.bytes();
        finish(x);
        return x;
    }

    const JobCase& job_;
    ConsoleModel console_;
    Records echo_, listing_, results_;
    bool echoWritten_ = false, listingWritten_ = false, listingOpen_ = false;
};

inline Expected expectedFor(const JobCase& job) {
    return JobExpectation(job).build();
}

// Parameterised tests show a job by its name.
inline void PrintTo(const JobCase& job, std::ostream* os) {
    *os << job.name;
}

inline std::string caseName(const ::testing::TestParamInfo<JobCase>& info) {
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    return name;
}

// Compares two byte strings; a difference is shown at its first offset with
// CR, LF and bytes above 127 made visible.
inline void expectBytes(const std::string& what, const std::string& expected,
                        const std::string& actual) {
    EXPECT_TRUE(expected == actual) << what << ": " << testing::firstDifference(expected, actual);
}

// Masks the listing's date line and, when the listing is the console, the console's.
inline Outcome masked(Outcome o, const std::string& listingFile) {
    if (listingFile.empty())
        o.console = maskDateLine(o.console);
    else if (o.files.count(listingFile) != 0)
        o.files[listingFile] = maskDateLine(o.files[listingFile]);
    return o;
}

inline void expectOutcome(const Expected& x, const Outcome& actual) {
    const Outcome o = masked(actual, x.listingFile);
    expectBytes("console", x.console, o.console);
    expectBytes("standard error", x.errors, o.errors);
    EXPECT_EQ(x.status, o.status) << "exit status";
    std::vector<std::string> expectedNames, actualNames;
    for (const auto& f : x.files)
        expectedNames.push_back(f.first);
    for (const auto& f : o.files)
        actualNames.push_back(f.first);
    EXPECT_EQ(expectedNames, actualNames) << "files in the working directory";
    for (const auto& [name, bytes] : x.files) {
        const auto found = o.files.find(name);
        if (found != o.files.end())
            expectBytes(name, bytes, found->second);
    }
}

// Runs a job and compares every output with the job's expected bytes.
inline Outcome checkJob(const JobCase& job) {
    SCOPED_TRACE(job.name);
    const Outcome o = runProgram(job.run);
    expectOutcome(expectedFor(job), o);
    return o;
}

// Runs a job, then again with a copy of its echo file as standard input: the
// replay must leave the same bytes as the job itself.
inline void checkReplay(const JobCase& job) {
    SCOPED_TRACE(job.name + ", replayed");
    ProgramRun replay = job.run;
    const Outcome first = runProgram(job.run);
    ASSERT_EQ(1u, first.files.count("PELTECHO.FIL"));
    replay.input = first.files.at("PELTECHO.FIL");
    expectOutcome(expectedFor(job), runProgram(replay));
}

}  // namespace peltovar::e2e
