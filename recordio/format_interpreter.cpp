// The interpreter of a FormatProgram.
#include "recordio/format_interpreter.h"

#include <cstdint>

namespace peltovar {

void FormatInterpreter::begin(FormatProgram program) {
    program_ = program;
    position_ = 0;
    inHand_ = DataDescriptor{};
    passesLeft_ = 0;
    depth_ = 0;
    idle_ = 0;
    scale_ = 0;
    plusSigns_ = false;
    blankZero_ = false;
}

std::int32_t FormatInterpreter::readOperand() {
    // Subtle: a program cut short (a hand-made or damaged one) reads as zeros
    // rather than past its end.
    const std::size_t size = program_.size();
    if (position_ >= size) return 0;
    std::uint8_t b = program_[position_++];
    if (b != OPERAND_ESCAPE) [[likely]]
        return static_cast<std::int8_t>(b);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t byte = position_ < size ? program_[position_++] : 0;
        v |= byte << (8 * i);
    }
    return static_cast<std::int32_t>(v);
}

std::uint16_t FormatInterpreter::readWord() {
    std::uint16_t lo = position_ < program_.size() ? program_[position_++] : 0;
    std::uint16_t hi = position_ < program_.size() ? program_[position_++] : 0;
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

namespace {
// Control instructions a statement may carry out without moving on (no
// descriptor, literal or record end) before group passes that move nothing on
// are cut short. Subtle: a group such as 2000000000(2000000000(TL1,2X)) would
// otherwise spin for ages; every format that does real work stays far below
// this. (Groups that only move right never get here: their passes are made
// at once.)
constexpr std::int64_t IDLE_LIMIT = std::int64_t{1} << 16;
}  // namespace

FormatInterpreter::Stop FormatInterpreter::scan(FormatActions& actions, bool finalScan,
                                                bool& noAdvanceSeen, DataDescriptor* out) {
    int reversions = 0;
    std::int64_t& idle = idle_;
    for (;;) {
        ++idle;
        if (position_ >= program_.size()) return Stop::end;
        std::size_t start = position_;
        std::uint8_t byte = program_[position_++];
        std::uint8_t code = byte & OPCODE_MASK;
        bool hasRepeat = (byte & REPEAT_FLAG) != 0;
        int operandCount = byte >> OPERAND_COUNT_SHIFT;
        std::int32_t repeat = 1;
        std::int32_t operands[3] = {0, 1, 2};
        if (byte & (REPEAT_FLAG | 0xC0)) {
            if (hasRepeat) repeat = readOperand();
            for (int i = 0; i < operandCount; ++i) operands[i] = readOperand();
        }

        if (isDataDescriptor(code)) {
            if (finalScan) {
                position_ = start;
                return Stop::descriptor;
            }
            inHand_ = DataDescriptor{code, operands[0], operands[1], operands[2]};
            passesLeft_ = repeat;
            ++progress_;
            if (out) *out = inHand_;
            return Stop::descriptor;
        }
        switch (code) {
        case LITERAL: {
            std::size_t available = program_.size() - position_;
            std::size_t length = repeat > 0 ? static_cast<std::size_t>(repeat) : 0;
            if (length > available) length = available;
            const std::uint8_t* text = program_.data() + position_;
            position_ += length;
            ++progress_;
            idle = 0;
            actions.literal(text, static_cast<std::int32_t>(length));
            break;
        }
        case SCALE: scale_ = repeat; break;
        case GROUP_OPEN:
            if (depth_ >= MAX_GROUP_DEPTH + 1) actions.formatError(986);
            groups_[depth_++] =
                GroupEntry{position_, repeat, progress_, actions.tabPosition(), false};
            break;
        case GROUP_CLOSE:
            if (depth_ > 0) {
                GroupEntry& g = groups_[depth_ - 1];
                if (--g.passes <= 0) {
                    --depth_;
                    break;
                }
                if (g.progressMark == progress_) {
                    // A pass that handed out nothing, placed nothing and ended no
                    // record: every further pass does the same again.
                    if (!g.leftOrAbsolute) {
                        // Its only effect is a move right by the same distance
                        // each pass: the remaining passes are made at once.
                        std::int64_t step = actions.tabPosition() - g.startTab;
                        if (step > 0) {
                            constexpr std::int64_t CAP = INT64_MAX / 4;
                            actions.tabAdvance(g.passes > CAP / step ? CAP : step * g.passes);
                        }
                        --depth_;
                        break;
                    }
                    if (idle > IDLE_LIMIT) {
                        --depth_;
                        break;
                    }
                }
                g.progressMark = progress_;
                g.startTab = actions.tabPosition();
                position_ = g.restart;
            }
            break;
        case SLASH:
            ++progress_;
            idle = 0;
            actions.newRecord();
            break;
        case COLON:
            if (finalScan) return Stop::colon;
            break;
        case SIGN_PLUS: plusSigns_ = true; break;
        case SIGN_DEFAULT: plusSigns_ = false; break;
        case BLANK_NULL: blankZero_ = false; break;
        case BLANK_ZERO: blankZero_ = true; break;
        case NO_ADVANCE:
            if (finalScan) noAdvanceSeen = true;
            break;
        case TAB_TO:
        case TAB_LEFT:
            for (int i = 0; i < depth_; ++i) groups_[i].leftOrAbsolute = true;
            if (code == TAB_TO) actions.tabTo(operands[0]);
            else actions.tabLeft(operands[0]);
            break;
        case TAB_RIGHT: actions.tabRight(operands[0]); break;
        case FORMAT_END: {
            std::size_t wordAt = position_;
            std::uint16_t word = readWord();
            position_ = start;  // the end stays where it is until reverted
            if (finalScan || word == 0 || word > wordAt) return Stop::end;
            // Subtle: a second reversion within one hand-out means the reverted
            // part holds no data descriptor; stop instead of looping.
            if (++reversions > 1) return Stop::end;
            ++progress_;
            actions.newRecord();
            depth_ = 0;
            position_ = wordAt - word;
            break;
        }
        case FORMAT_ERROR: {
            std::uint16_t word = readWord();
            if (word >= 980 && word <= 992) actions.formatError(6000 + word);
            break;
        }
        default: break;  // codes that are never produced are skipped
        }
    }
}

bool FormatInterpreter::nextDescriptor(FormatActions& actions, DataDescriptor& out) {
    if (--passesLeft_ > 0) {
        out = inHand_;
        return true;
    }
    bool noAdvance = false;
    return scan(actions, false, noAdvance, &out) == Stop::descriptor;
}

bool FormatInterpreter::finalScan(FormatActions& actions) {
    if (passesLeft_ >= 2) return false;
    bool noAdvance = false;
    scan(actions, true, noAdvance, nullptr);
    return noAdvance;
}

}  // namespace peltovar
