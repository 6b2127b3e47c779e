// The report of a broken internal invariant.
#include "recordio/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace peltovar {

void invariantBroken(const char* what, const char* file, int line) {
    // Subtle: this goes straight to standard error rather than through the
    // platform, which may be the very thing whose state is broken; the
    // process ends here either way.
    std::fprintf(stderr, "PELTOVAR: broken invariant: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace peltovar
