// libFuzzer target digits: one input through runDigits (layout in fuzz_entries.h).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = peltovar::fuzz::runDigits(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "\ndigits: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
