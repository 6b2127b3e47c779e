// The CSV file of --csv against the report of the same run: on every row of
// a job of 819 rows by 20 columns, the flags of the CSV file are those of the
// listing, its frequencies, residuals and chi-square are the listing's before
// rounding, and its p-value lies on the side of .05 that the flag says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/process_runner.h"
#include "tests/test_support.h"

namespace peltovar::testing {
namespace {

namespace fs = std::filesystem;

constexpr int ROWS = 819;
constexpr int COLUMNS = 20;
// The comparison frequencies: they add up to 256, so that every probability,
// and so every expected frequency, is exact.
constexpr int DISTRIBUTION[COLUMNS] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 47};
// The .05 critical value for 19 degrees of freedom as the program holds it:
// 30.14 in single precision.
const double CRITICAL_05 = static_cast<double>(30.14f);

// A row drawn from the distribution: `total` draws of a column, each with
// its probability, from a fixed linear congruential sequence.
std::vector<int> drawnRow(std::uint32_t seed, int total) {
    std::vector<int> row(COLUMNS, 0);
    std::uint32_t state = seed * 2654435761u + 1u;
    for (int draw = 0; draw < total; ++draw) {
        state = state * 1664525u + 1013904223u;
        int k = static_cast<int>(state >> 24);  // 0 to 255
        int column = 0;
        while (k >= DISTRIBUTION[column]) k -= DISTRIBUTION[column++];
        ++row[static_cast<std::size_t>(column)];
    }
    return row;
}

// The row's chi-square, computed the way the row test computes it.
double chiSquareOf(const std::vector<int>& row) {
    int total = 0;
    for (int f : row) total += f;
    double chiSquare = 0.0;
    for (int j = 0; j < COLUMNS; ++j) {
        const double expected = DISTRIBUTION[j] / 256.0 * total;
        const double residual = (row[static_cast<std::size_t>(j)] - expected) / std::sqrt(expected);
        chiSquare += residual * residual;
    }
    return chiSquare;
}

// The table: rows drawn from the distribution itself, so that about one in
// twenty lies above the critical value and small columns give residuals of
// 3 or more; every hundredth row is drawn again until its chi-square lies
// within .005 above the critical value, where the flag is "*".
std::string bigTable() {
    std::string text;
    std::uint32_t seed = 1;
    for (int row = 1; row <= ROWS; ++row) {
        const int total = 150 + row % 101;
        std::vector<int> values = drawnRow(seed++, total);
        if (row % 100 == 50) {
            for (double x = chiSquareOf(values); !(x >= CRITICAL_05 && x - CRITICAL_05 <= 0.005);
                 x = chiSquareOf(values))
                values = drawnRow(seed++, total);
        }
        for (int j = 0; j < COLUMNS; ++j)
            text += (j ? " " : "") + std::to_string(values[static_cast<std::size_t>(j)]);
        text += "\n";
    }
    return text;
}

std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find(CRLF, at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// One row as the listing's block layout shows it.
struct ListedRow {
    int row = 0;
    double chiSquare = 0;  // F8.2
    char chiSquareFlag = ' ';
    std::vector<int> frequencies;   // I7 each
    std::vector<double> residuals;  // F6.2 each
    std::vector<char> residualFlags;
};

// The rows of the listing: a frequency block (" FREQ.  ", the row number,
// the chi-square in columns 21-28 and its flag in 29, six frequencies from
// column 33 on each line) and a residual block (" ST.RES.", six residuals
// with their flags from column 34 on each line), continuation lines after
// each first line.
std::vector<ListedRow> listedRows(const std::string& listing) {
    std::vector<ListedRow> rows;
    bool inResiduals = false;
    for (const std::string& line : linesOf(listing)) {
        if (line.starts_with(" FREQ.  ")) {
            ListedRow& r = rows.emplace_back();
            r.row = std::atoi(line.substr(8, 3).c_str());
            r.chiSquare = std::atof(line.substr(20, 8).c_str());
            r.chiSquareFlag = line.at(28);
            inResiduals = false;
        } else if (line.starts_with(" ST.RES.")) {
            inResiduals = true;
        } else if (rows.empty() || line.size() < 33 || line.find_first_not_of(' ') < 32) {
            continue;  // not a line of values: an empty line, a rule, the legend
        }
        ListedRow& r = rows.back();
        if (inResiduals) {
            for (std::size_t at = 33; at + 7 <= line.size(); at += 7) {
                r.residuals.push_back(std::atof(line.substr(at, 6).c_str()));
                r.residualFlags.push_back(line[at + 6]);
            }
        } else {
            for (std::size_t at = 32; at + 7 <= line.size(); at += 7)
                r.frequencies.push_back(std::atoi(line.substr(at, 7).c_str()));
        }
    }
    return rows;
}

// The CSV field of a flag character: the character, or nothing for a blank.
std::string flagField(char flag) { return flag == ' ' ? "" : std::string(1, flag); }

TEST(CsvFileTest, FlagsAndValuesOfEveryRowAreThoseOfTheReport) {
    ScratchDir dir("csv");
    writeFile(dir / "big.dat", bigTable());
    std::string answers = "Csv against the report\n1\nbig.dat\nbig.lst\n819 20\n0\n\n";
    for (int f : DISTRIBUTION) answers += std::to_string(f) + " ";
    const RunResult result =
        runProgram(dir.path(), answers + "\n", {.arguments = {"--csv", "big.csv"}});
    // Every row has expected frequencies below 5.
    expectEnd(result, 0,
              "peltovar: warning: 819 rows have expected frequencies below 5, the first being "
              "row 1: their chi-square p-values may be inaccurate (see --simulate)\r\n");

    const std::vector<ListedRow> listed = listedRows(fileText(dir / "big.lst"));
    const std::vector<std::string> lines = linesOf(fileText(dir / "big.csv"));
    ASSERT_EQ(static_cast<std::size_t>(ROWS), listed.size());
    ASSERT_EQ(static_cast<std::size_t>(ROWS) + 1, lines.size());
    const std::vector<std::string> header = fieldsOf(lines[0]);
    // The row's six fields, four for each column, then the five figures.
    ASSERT_EQ(static_cast<std::size_t>(11 + 4 * COLUMNS), header.size());

    int chiSquareFlags[3] = {};  // blank, "*", "!"
    int residualFlags = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const ListedRow& r = listed[i];
        SCOPED_TRACE(lines[i + 1]);
        ASSERT_EQ(static_cast<int>(i) + 1, r.row);
        ASSERT_EQ(static_cast<std::size_t>(COLUMNS), r.frequencies.size());
        ASSERT_EQ(static_cast<std::size_t>(COLUMNS), r.residuals.size());
        const std::vector<std::string> fields = fieldsOf(lines[i + 1]);
        ASSERT_EQ(header.size(), fields.size());
        EXPECT_EQ(std::to_string(r.row), fields[0]);
        EXPECT_EQ("19", fields[3]);
        EXPECT_EQ(flagField(r.chiSquareFlag), fields[5]);
        const double chiSquare = std::strtod(fields[2].c_str(), nullptr);
        EXPECT_NEAR(r.chiSquare, chiSquare, 0.005 + 1e-9);
        // The critical value is the .05 point rounded to two decimals
        // (30.1435 for 19 degrees of freedom): below it the p-value is above
        // .05, beyond the band above it below .05.
        const double pValue = std::strtod(fields[4].c_str(), nullptr);
        if (r.chiSquareFlag == ' ') {
            EXPECT_GT(pValue, 0.05);
        } else if (r.chiSquareFlag == '!') {
            EXPECT_LT(pValue, 0.05);
        }
        ++chiSquareFlags[r.chiSquareFlag == ' ' ? 0 : r.chiSquareFlag == '*' ? 1 : 2];
        long total = 0;
        double smallest = HUGE_VAL;
        int belowFive = 0;
        for (std::size_t j = 0; j < static_cast<std::size_t>(COLUMNS); ++j) {
            const std::size_t at = 6 + 4 * j;
            const double expected = std::strtod(fields[at + 1].c_str(), nullptr);
            smallest = std::min(smallest, expected);
            if (expected < 5) ++belowFive;
            EXPECT_EQ(std::to_string(r.frequencies[j]), fields[at]);
            total += r.frequencies[j];
            EXPECT_NEAR(r.residuals[j], std::strtod(fields[at + 2].c_str(), nullptr), 0.005 + 1e-9);
            EXPECT_EQ(flagField(r.residualFlags[j]), fields[at + 3]);
            if (r.residualFlags[j] == '#') ++residualFlags;
        }
        EXPECT_EQ(std::to_string(total), fields[1]);
        // min_expected, cells_below_5 and effect_w from the row's own fields.
        const std::size_t figures = 6 + 4 * static_cast<std::size_t>(COLUMNS);
        EXPECT_EQ(smallest, std::strtod(fields[figures + 2].c_str(), nullptr));
        EXPECT_EQ(std::to_string(belowFive), fields[figures + 3]);
        EXPECT_DOUBLE_EQ(std::sqrt(chiSquare / static_cast<double>(total)),
                         std::strtod(fields[figures + 4].c_str(), nullptr));
        // The adjusted p-values are at least the p-value, and Holm's at least
        // Benjamini-Hochberg's.
        const double holm = std::strtod(fields[figures].c_str(), nullptr);
        const double bh = std::strtod(fields[figures + 1].c_str(), nullptr);
        EXPECT_LE(pValue, bh);
        EXPECT_LE(bh, holm);
        EXPECT_LE(holm, 1.0);
    }
    // The job shows every flag.
    EXPECT_GT(chiSquareFlags[0], 0);
    EXPECT_GT(chiSquareFlags[1], 0);
    EXPECT_GT(chiSquareFlags[2], 0);
    EXPECT_GT(residualFlags, 0);
}

}  // namespace
}  // namespace peltovar::testing
