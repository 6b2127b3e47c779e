// Helpers shared by the tests.
#include "tests/test_support.h"

#include <cstdio>

namespace peltovar::testing {

std::string visible(const std::string& bytes) {
    std::string out;
    // Unsigned, since a signed char holding 0xCD would widen to FFFFFFCD in the cast below.
    for (unsigned char c : bytes) {
        if (c == '\r') out += "<CR>";
        else if (c == '\n') out += "<LF>\n";
        else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(c));
            out += hex;
        } else out += static_cast<char>(c);
    }
    return out;
}

std::string firstDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) return "";
    // When one string is a prefix of the other, i stops at the shorter size.
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    // Keeps up to 40 matching bytes as context (100 gives 60); the test stops unsigned wraparound.
    std::size_t from = i > 40 ? i - 40 : 0;
    // from never exceeds either size, so substr cannot throw.
    return "first difference at offset " + std::to_string(i) + " (expected size " +
           std::to_string(expected.size()) + ", actual " + std::to_string(actual.size()) +
           ")\nexpected: ..." + visible(expected.substr(from, 120)) + "\nactual:   ..." +
           visible(actual.substr(from, 120));
}

}  // namespace peltovar::testing
