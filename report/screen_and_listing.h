// The records a writer writes to the screen and then the same to the listing.
#pragma once

#include "job/unit_plan.h"

namespace peltovar {

// Writes the records of write(unit) to `screen` (CONSOLE_UNIT or SCREEN_UNIT),
// then the same records to LISTING_UNIT, each edited for its unit (a
// terminal shows an answer's control characters escaped, the listing keeps
// its bytes).
template <class Write>
void toScreenAndListing(int screen, Write&& write) {
    write(screen);
    write(LISTING_UNIT);
}

}  // namespace peltovar
