// What the end of a READ statement found in its unit's input, for its caller's warnings.
#pragma once

#include <cstdint>

namespace peltovar {

struct ReadEnd {
    // The line (from 1) the statement began on.
    std::uint64_t firstLine = 0;
    // The line whose rest the statement's end skipped, when that rest held a
    // character other than a blank, TAB or CR (characters the list did not
    // take); 0 when it held none or nothing was left to skip.
    std::uint64_t skippedDataLine = 0;
};

}  // namespace peltovar
