// File names as answers and the system compare them: blanks trimmed, letters without regard to case.
#pragma once

#include <string_view>

namespace peltovar {

// `s` without its leading and trailing blanks.
std::string_view trimBlanks(std::string_view s);

// `a` and `b` hold the same characters, letters compared without regard to case.
bool equalNoCase(std::string_view a, std::string_view b);

}  // namespace peltovar
