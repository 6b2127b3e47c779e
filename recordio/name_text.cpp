// File names as answers and the system compare them.
#include "recordio/name_text.h"

#include <cctype>
#include <cstddef>

namespace peltovar {

// Trims and compares names in place: the trimmed result is a view into the caller's characters,
// and padded names match only if trimmed before comparing.
std::string_view trimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    // For all blanks b reaches e, giving an empty view.
    return s.substr(b, e - b);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // Equal sizes keep b[i] in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace peltovar
