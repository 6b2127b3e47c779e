// The run-time format compiler: format text to FormatProgram byte code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "recordio/format_program.h"

namespace peltovar {

// Compiles format text into `out` (cleared first; its storage is reused, so a
// caller that compiles again and again allocates only while the program grows).
// Faults of the text never fail the compilation: the failing item's place gets
// a FORMAT_ERROR mark with the error number (980 to 991), and compilation ends
// there. Storage is sized to the compiled output.
void compileFormat(std::string_view text, std::vector<std::uint8_t>& out);

// The same, returning a new program.
std::vector<std::uint8_t> compileFormat(std::string_view text);

}  // namespace peltovar
