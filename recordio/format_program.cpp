// Walking a format program instruction by instruction.
#include "recordio/format_program.h"

namespace peltovar {

std::vector<FormatInstruction> instructionsOf(std::span<const std::uint8_t> bytes) {
    std::vector<FormatInstruction> instructions;
    for (std::size_t at = 0; at < bytes.size(); at = instructions.back().next) {
        instructions.push_back(decodeInstruction(bytes, at));
    }
    return instructions;
}

}  // namespace peltovar
