// Helpers shared by the tests: visible bytes, running the built program.
#pragma once

#include <string>

namespace peltovar::testing {

// Bytes with CR, LF, and bytes outside 32..126 made visible ("<CR>", "<LF>", "<CD>").
std::string visible(const std::string& bytes);

// "" when equal, else a description of the first differing offset.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace peltovar::testing
