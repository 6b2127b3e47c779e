// The upper tail of the chi-square distribution: checked against a reference
// table computed at 60 digits by another tool, and at its edges.
#include "analysis/chi_square_tail.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

using namespace peltovar;

namespace {

constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct ReferenceRow {
    std::int32_t degreesOfFreedom;
    double chiSquare;
    double upperTail;
    int line;
};

// Parses one field of a table line in full; false for anything left over.
template <typename T>
bool parseField(const std::string& text, std::size_t& pos, T& value) {
    const std::size_t end = std::min(text.find(',', pos), text.size());
    const char* first = text.data() + pos;
    const char* last = text.data() + end;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    pos = end + 1;
    return ec == std::errc() && ptr == last;
}

// The table made by chi_square_tail_reference.py: lines "df,chi_square,upper_tail"
// after a comment line and the header.
std::vector<ReferenceRow> readReferenceTable(std::string& problem) {
    const std::string path =
        std::string(PELTOVAR_SOURCE_DIR) + "/tests/analysis/chi_square_tail_reference.csv";
    std::ifstream in(path);
    if (!in) return problem = "cannot open " + path, std::vector<ReferenceRow>{};
    std::vector<ReferenceRow> rows;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#' || text.rfind("df,", 0) == 0) continue;
        ReferenceRow row{};
        row.line = line;
        std::size_t pos = 0;
        if (!parseField(text, pos, row.degreesOfFreedom) || !parseField(text, pos, row.chiSquare) ||
            !parseField(text, pos, row.upperTail)) {
            problem = path + ":" + std::to_string(line) + ": unreadable: " + text;
            return {};
        }
        rows.push_back(row);
    }
    return rows;
}

// Each tail at or above the floor within 1e-12 of the reference, each one below
// it exactly 0. The table holds no tail within 1e-10 of the floor, so a value
// rounded to the other side of it is a fault too.
TEST(AnalysisChiSquareTail, AgreesWithTheReferenceTable) {
    std::string problem;
    const std::vector<ReferenceRow> rows = readReferenceTable(problem);
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_GE(rows.size(), 2000u) << "the reference table is cut short";

    double worstError = 0.0;
    int worstLine = 0;
    bool sawFloorFromAbove = false;
    bool sawFloorFromBelow = false;
    for (const ReferenceRow& row : rows) {
        const double tail = chiSquareUpperTail(row.chiSquare, row.degreesOfFreedom);
        if (row.upperTail < CHI_SQUARE_TAIL_FLOOR) {
            sawFloorFromBelow |= row.upperTail > 0.5 * CHI_SQUARE_TAIL_FLOOR;
            EXPECT_EQ(tail, 0.0) << "line " << row.line << ": df " << row.degreesOfFreedom
                                 << ", chi-square " << row.chiSquare << ", reference "
                                 << row.upperTail;
            continue;
        }
        sawFloorFromAbove |= row.upperTail < 2.0 * CHI_SQUARE_TAIL_FLOOR;
        if (std::isnan(tail)) {
            ADD_FAILURE() << "line " << row.line << ": NaN";
            continue;
        }
        const double error = std::fabs(tail - row.upperTail) / row.upperTail;
        if (error > worstError) {
            worstError = error;
            worstLine = row.line;
        }
    }
    EXPECT_LT(worstError, 1e-12) << "worst at line " << worstLine;
    std::ostringstream worst;
    worst << std::scientific << std::setprecision(2) << worstError;
    RecordProperty("worst_relative_error", worst.str());
    EXPECT_TRUE(sawFloorFromAbove && sawFloorFromBelow) << "the table misses the floor";
}

struct EdgeCase {
    double chiSquare;
    std::int32_t degreesOfFreedom;
    double expected;  // exact; NaN: a NaN is expected
};

TEST(AnalysisChiSquareTail, EdgesOfTheDomain) {
    const EdgeCase cases[] = {
        {NAN_VALUE, 1, NAN_VALUE},
        {-NAN_VALUE, 19, NAN_VALUE},
        {3.84, 0, NAN_VALUE},  // no distribution without a degree of freedom
        {3.84, -1, NAN_VALUE},
        {0.0, 1, 1.0},  // X >= 0 is certain
        {-0.0, 19, 1.0},
        {-1.0, 4, 1.0},
        {-INF, 2, 1.0},
        {INF, 1, 0.0},
        {INF, 19, 0.0},
        {std::numeric_limits<double>::max(), 19, 0.0},
        {std::numeric_limits<double>::denorm_min(), 1, 1.0},
        {std::numeric_limits<double>::min(), 19, 1.0},
        {1500.0, 19, 0.0},  // about 1e-305
        {2900.0, 19, 0.0},
        {5.0e6, 1000000, 0.0},  // about 1e-519108
        {1.0e300, 2147483647, 0.0},
        {1.0, 2147483647, 1.0},
    };
    for (const EdgeCase& c : cases) {
        const double tail = chiSquareUpperTail(c.chiSquare, c.degreesOfFreedom);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(tail)) << "chi-square " << c.chiSquare << ", df "
                                          << c.degreesOfFreedom << ": " << tail;
        } else {
            EXPECT_EQ(tail, c.expected)
                << "chi-square " << c.chiSquare << ", df " << c.degreesOfFreedom;
        }
    }
}

}  // namespace
