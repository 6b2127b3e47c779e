// The interpreter of a FormatProgram.
#include "recordio/format_interpreter.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace peltovar {

void FormatInterpreter::begin(FormatProgram program) {
    if (program.steps().empty()) {
        const std::span<const std::uint8_t> bytes = program.bytes();
        if (decodedBytes_ == nullptr || decodedSteps_.empty() ||
            !std::ranges::equal(bytes, *decodedBytes_)) {
            decodeSteps(bytes, decodedSteps_);
            if (decodedBytes_ != nullptr) decodedBytes_->assign(bytes.begin(), bytes.end());
        }
        steps_ = decodedSteps_.data();
    } else {
        steps_ = program.steps().data();
    }
    bytes_ = program.data();
    pc_ = 0;
    inHand_ = nullptr;
    passesLeft_ = 0;
    depth_ = 0;
    idle_ = 0;
    scale_ = 0;
    plusSigns_ = false;
    blankZero_ = false;
}

}  // namespace peltovar
