// The interpreter of a FormatProgram.
#include "recordio/format_interpreter.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace peltovar {

namespace {

// Control instructions a statement may carry out without moving on (no
// descriptor, literal or record end) before group passes that move nothing on
// are cut short. Subtle: a group such as 2000000000(2000000000(TL1,2X)) would
// otherwise spin for ages; every format that does real work stays far below
// this. (Groups that only move right never get here: their passes are made
// at once.)
constexpr std::int64_t IDLE_LIMIT = std::int64_t{1} << 16;

}  // namespace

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

FormatInterpreter::Stop FormatInterpreter::scan(FormatActions& actions, bool finalScan,
                                                bool& noAdvanceSeen) {
    int reversions = 0;
    const FormatStep* const steps = steps_;
    // The position and the counters are kept here during the scan and stored
    // when it stops.
    std::size_t pc = pc_;
    std::int64_t idle = idle_;
    std::uint64_t progress = progress_;
    auto stop = [&](std::size_t at, Stop how) {
        pc_ = at;
        idle_ = idle;
        progress_ = progress;
        return how;
    };
    for (;;) {
        ++idle;
        const std::size_t at = pc++;
        const FormatStep& s = steps[at];
        const std::uint8_t code = s.code;
        if (isDataDescriptor(code)) {
            if (finalScan) return stop(at, Stop::descriptor);
            inHand_ = &s.descriptor;
            passesLeft_ = s.repeat;
            ++progress;
            return stop(pc, Stop::descriptor);
        }
        switch (code) {
        case STEP_END: return stop(at, Stop::end);
        case STEP_JUMP:
            --idle;
            pc = s.link;
            break;
        case LITERAL:
            ++progress;
            idle = 0;
            actions.literal(bytes_ + s.link, s.repeat);
            break;
        case SCALE: scale_ = s.repeat; break;
        case GROUP_OPEN:
            if (depth_ >= MAX_GROUP_DEPTH + 1) actions.formatError(986);
            groups_[depth_++] = GroupEntry{pc, s.repeat, progress, actions.tabPosition(), false};
            break;
        case GROUP_CLOSE:
            if (depth_ > 0) {
                GroupEntry& g = groups_[depth_ - 1];
                if (g.passes > 1 && g.progressMark == progress) {
                    // A pass that handed out nothing, placed nothing and ended no
                    // record: every further pass does the same again.
                    const std::int64_t passes = g.passes - 1;
                    if (!g.leftOrAbsolute) {
                        // Its only effect is a move right by the same distance
                        // each pass: the remaining passes are made at once.
                        std::int64_t step = actions.tabPosition() - g.startTab;
                        if (step > 0) {
                            constexpr std::int64_t CAP = INT64_MAX / 4;
                            actions.tabAdvance(passes > CAP / step ? CAP : step * passes);
                        }
                        --depth_;
                        break;
                    }
                    if (idle > IDLE_LIMIT) {
                        --depth_;
                        break;
                    }
                }
                endPass(g, progress, actions, pc);
            }
            break;
        case SLASH:
            ++progress;
            idle = 0;
            actions.newRecord();
            break;
        case COLON:
            if (finalScan) return stop(pc, Stop::colon);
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
            if (code == TAB_TO) actions.tabTo(s.descriptor.w);
            else actions.tabLeft(s.descriptor.w);
            break;
        case TAB_RIGHT: actions.tabRight(s.descriptor.w); break;
        case FORMAT_END:
            // The end stays where it is until reverted.
            if (finalScan || !s.reverts) return stop(at, Stop::end);
            // Subtle: a second reversion within one hand-out means the reverted
            // part holds no data descriptor; stop instead of looping.
            if (++reversions > 1) return stop(at, Stop::end);
            ++progress;
            actions.newRecord();
            depth_ = 0;
            pc = s.link;
            break;
        case FORMAT_ERROR:
            if (s.link >= 980 && s.link <= 992) actions.formatError(6000 + static_cast<int>(s.link));
            break;
        default: PELTOVAR_ASSERT(false, "a decoded step has a code of the byte code");
        }
    }
}

bool FormatInterpreter::finalScan(FormatActions& actions) {
    if (passesLeft_ >= 2) return false;
    bool noAdvance = false;
    scan(actions, true, noAdvance);
    return noAdvance;
}

}  // namespace peltovar
