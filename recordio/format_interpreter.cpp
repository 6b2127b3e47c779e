// The interpreter of a FormatProgram.
#include "recordio/format_interpreter.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace peltovar {

// progress_ keeps counting across statements, since group marks are only compared with it for
// equality.
void FormatInterpreter::begin(FormatProgram program) {
    program_ = program.bytes();
    pc_ = 0;
    // With null here, hand() fills the first slot.
    inHand_ = nullptr;
    passesLeft_ = 0;
    depth_ = 0;
    scale_ = 0;
    plusSigns_ = false;
    blankZero_ = false;
}

// Recurses per nested group; the shared pc comes back just past the inner close, where the outer
// loop resumes.
PassMoves FormatInterpreter::passMoves(std::size_t& pc) const {
    PassMoves moves;
    for (;;) {
        const FormatInstruction s = decodeInstruction(program_, pc);
        pc = s.next;
        switch (s.code) {
        case GROUP_CLOSE: return moves;
        case GROUP_OPEN:
            // A group runs at least once.
            moves.then(passMoves(pc).repeated(std::max(s.repeat, 1)));
            break;
        // The column is not recorded: scan ignores the sums once this is set and runs the passes
        // singly.
        case TAB_TO: moves.toColumn = true; break;
        case TAB_LEFT: moves.left(s.descriptor.w); break;
        case TAB_RIGHT: moves.right(s.descriptor.w); break;
        default: break;
        }
    }
}

}  // namespace peltovar
