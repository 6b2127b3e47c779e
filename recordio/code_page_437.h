// Code page 437 to UTF-8, for the console of a UTF-8 terminal.
#pragma once

#include <cstddef>

namespace peltovar {

// Writes the UTF-8 encoding of code page 437 byte c (128 to 255) to out (at
// most 3 bytes) and returns its length.
std::size_t encodeCodePage437(unsigned char c, char* out);

}  // namespace peltovar
