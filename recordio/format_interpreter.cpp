// The interpreter of a FormatProgram.
#include "recordio/format_interpreter.h"

#include <cstdint>
#include <cstring>

namespace peltovar {

namespace {

// Steps that no instruction byte gives: the end of the program's bytes, and a
// jump to a step decoded before (where a reversion leads into the middle of
// an instruction decoded otherwise, or back onto steps already decoded).
constexpr std::uint8_t STEP_END = 32;
constexpr std::uint8_t STEP_JUMP = 33;
// The entry of a group whose passes have been unrolled into plain steps.
constexpr std::uint8_t STEP_GROUP_ENTRY = 34;

// Control instructions a statement may carry out without moving on (no
// descriptor, literal or record end) before group passes that move nothing on
// are cut short. Subtle: a group such as 2000000000(2000000000(TL1,2X)) would
// otherwise spin for ages; every format that does real work stays far below
// this. (Groups that only move right never get here: their passes are made
// at once.)
constexpr std::int64_t IDLE_LIMIT = std::int64_t{1} << 16;

}  // namespace

void FormatInterpreter::begin(FormatProgram program) {
    const CacheEntry& e = decoded(program);
    steps_ = stepsArena_.data() + e.stepsAt;
    bytes_ = bytesArena_.data() + e.bytesAt;
    pc_ = 0;
    inHand_ = DataDescriptor{};
    passesLeft_ = 0;
    depth_ = 0;
    idle_ = 0;
    scale_ = 0;
    plusSigns_ = false;
    blankZero_ = false;
}

void FormatInterpreter::emptyCache() {
    for (CacheEntry& e : cache_) e = CacheEntry{};
    bytesUsed_ = 0;
    stepsArena_.clear();
}

FormatInterpreter::CacheEntry& FormatInterpreter::decoded(FormatProgram program) {
    // The set depends on the program's place within its page and its size
    // only, which stay the same from run to run.
    const auto key = reinterpret_cast<std::uintptr_t>(program.data());
    const std::size_t set = (((key & 0xFFF) >> 3) ^ program.size()) % CACHE_SETS;
    CacheEntry* ways = &cache_[set * CACHE_WAYS];
    ++uses_;
    CacheEntry* victim = ways;
    for (int i = 0; i < CACHE_WAYS; ++i) {
        CacheEntry& e = ways[i];
        // The same storage may hold another program by now (the user's format
        // is compiled afresh for every row): the bytes decide.
        if (e.lastUse != 0 && e.source == program.data() && e.size == program.size() &&
            (program.empty() ||
             std::memcmp(bytesArena_.data() + e.bytesAt, program.data(), program.size()) == 0)) {
            e.lastUse = uses_;
            return e;
        }
        if (e.lastUse < victim->lastUse) victim = &e;
    }
    if (bytesArena_.empty()) {
        bytesArena_.resize(BYTES_ARENA_SIZE);
        stepsArena_.reserve(STEPS_ARENA_SIZE);
    }
    if (bytesUsed_ + program.size() > bytesArena_.size() || stepsArena_.size() >= STEPS_ARENA_SIZE) {
        emptyCache();
        victim = ways;
        if (program.size() > bytesArena_.size()) bytesArena_.resize(program.size());
    }
    victim->source = program.data();
    victim->size = program.size();
    victim->bytesAt = bytesUsed_;
    victim->stepsAt = stepsArena_.size();
    victim->lastUse = uses_;
    if (!program.empty()) std::memcpy(bytesArena_.data() + bytesUsed_, program.data(), program.size());
    bytesUsed_ += program.size();
    decode(victim->bytesAt, victim->size);
    return *victim;
}

void FormatInterpreter::decode(std::size_t bytesAt, std::size_t size) {
    const std::size_t first = stepsArena_.size();
    decodeBase_ = first;
    stepAt_.assign(size + 1, -1);
    decodeFrom(bytesAt, size, 0);
    // Each reversion point is decoded where it leads; the steps this adds are
    // looked at in turn, so that their own ends are resolved too.
    for (std::size_t i = first; i < stepsArena_.size(); ++i) {
        const FormatStep& s = stepsArena_[i];
        if (s.code == FORMAT_END && s.descriptor.d != 0) {
            std::uint32_t target =
                decodeFrom(bytesAt, size, static_cast<std::size_t>(s.descriptor.w));
            stepsArena_[i].link = target;
        }
    }
}

namespace {

// The step of a decoded instruction; true when it ends a chain of steps.
bool stepOf(const FormatInstruction& ins, FormatStep& s) {
    s.code = ins.code;
    s.repeat = ins.repeat;
    s.descriptor = ins.descriptor;
    switch (ins.code) {
    case LITERAL:
        s.link = static_cast<std::uint32_t>(ins.literalOffset);
        s.repeat = static_cast<std::int32_t>(ins.literalLength);
        return false;
    case FORMAT_END:
        s.descriptor.w = static_cast<std::int32_t>(ins.reversionOffset);
        s.descriptor.d = ins.reverts ? 1 : 0;
        return true;
    case FORMAT_ERROR: s.link = ins.word; return false;
    default: return false;
    }
}

// Steps an unrolled group may take at most.
constexpr int UNROLL_LIMIT = 96;

// The passes of a group that holds nothing but data descriptors and literals
// (such as 6(F6.2,A)) as one run of steps, or 0 when the group is another
// kind or too long for that. `body` is where the group's first instruction
// lies; `after` is set to the offset after its GROUP_CLOSE.
int unrolledSteps(const std::uint8_t* bytes, std::size_t size, std::size_t body,
                  std::int32_t repeat, std::size_t& after) {
    const std::span<const std::uint8_t> program(bytes, size);
    std::size_t at = body;
    int count = 0;
    for (;;) {
        const FormatInstruction ins = decodeInstruction(program, at);
        at = ins.next;
        if (ins.code == GROUP_CLOSE) break;
        if (!isDataDescriptor(ins.code) && ins.code != LITERAL) return 0;
        ++count;
    }
    const std::int64_t passes = repeat > 1 ? repeat : 1;
    if (count == 0 || passes * count > UNROLL_LIMIT) return 0;
    after = at;
    return static_cast<int>(passes);
}

}  // namespace

std::uint32_t FormatInterpreter::decodeFrom(std::size_t bytesAt, std::size_t size,
                                            std::size_t offset) {
    // Step numbers count from the program's first step, decodeBase_.
    std::vector<FormatStep>& steps = stepsArena_;
    auto here = [&] { return static_cast<std::int32_t>(steps.size() - decodeBase_); };
    if (offset < size && stepAt_[offset] >= 0) return static_cast<std::uint32_t>(stepAt_[offset]);
    const auto first = static_cast<std::uint32_t>(here());
    // Groups are unrolled only on the chain from the program's start, which
    // is the whole of every program the compiler writes.
    const bool mayUnroll = offset == 0;
    const std::span<const std::uint8_t> program(bytesArena_.data() + bytesAt, size);
    std::size_t at = offset;
    for (;;) {
        FormatStep s;
        if (at < size && stepAt_[at] >= 0) {
            s.code = STEP_JUMP;
            s.link = static_cast<std::uint32_t>(stepAt_[at]);
            steps.push_back(s);
            break;
        }
        if (at < size) stepAt_[at] = here();
        const FormatInstruction ins = decodeInstruction(program, at);
        at = ins.next;
        const bool chainEnds = stepOf(ins, s);
        std::size_t after = 0;
        const int passes = mayUnroll && s.code == GROUP_OPEN
                               ? unrolledSteps(program.data(), size, at, s.repeat, after)
                               : 0;
        if (passes > 0) {
            // The group's entry still counts against the nesting limit; its
            // passes follow one after another. No offset inside it is
            // recorded: a reversion into its middle (never written by the
            // compiler) decodes the bytes afresh from there.
            s.code = STEP_GROUP_ENTRY;
            steps.push_back(s);
            for (int pass = 0; pass < passes; ++pass) {
                for (std::size_t b = at; b < after;) {
                    const FormatInstruction body = decodeInstruction(program, b);
                    b = body.next;
                    FormatStep bs;
                    stepOf(body, bs);
                    if (bs.code != GROUP_CLOSE) steps.push_back(bs);
                }
            }
            at = after;
            continue;
        }
        steps.push_back(s);
        if (chainEnds) break;
        if (s.code == FORMAT_ERROR && at == size) {
            // The compiler's error mark ends its program; only a word that is
            // no error number (skipped) leads past it.
            s = FormatStep{};
            s.code = STEP_END;
            steps.push_back(s);
            break;
        }
    }
    return first;
}

FormatInterpreter::Stop FormatInterpreter::scan(FormatActions& actions, bool finalScan,
                                                bool& noAdvanceSeen) {
    int reversions = 0;
    const FormatStep* steps = steps_;
    for (;;) {
        ++idle_;
        const std::size_t at = pc_++;
        const FormatStep& s = steps[at];
        const std::uint8_t code = s.code;
        if (isDataDescriptor(code)) {
            if (finalScan) {
                pc_ = at;
                return Stop::descriptor;
            }
            inHand_ = s.descriptor;
            passesLeft_ = s.repeat;
            ++progress_;
            return Stop::descriptor;
        }
        switch (code) {
        case STEP_END: pc_ = at; return Stop::end;
        case STEP_JUMP:
            --idle_;
            pc_ = s.link;
            break;
        case STEP_GROUP_ENTRY:
            if (depth_ >= MAX_GROUP_DEPTH + 1) actions.formatError(986);
            break;
        case LITERAL:
            ++progress_;
            idle_ = 0;
            actions.literal(bytes_ + s.link, s.repeat);
            break;
        case SCALE: scale_ = s.repeat; break;
        case GROUP_OPEN:
            if (depth_ >= MAX_GROUP_DEPTH + 1) actions.formatError(986);
            groups_[depth_++] = GroupEntry{pc_, s.repeat, progress_, actions.tabPosition(), false};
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
                    if (idle_ > IDLE_LIMIT) {
                        --depth_;
                        break;
                    }
                }
                g.progressMark = progress_;
                g.startTab = actions.tabPosition();
                pc_ = g.restart;
            }
            break;
        case SLASH:
            ++progress_;
            idle_ = 0;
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
            if (code == TAB_TO) actions.tabTo(s.descriptor.w);
            else actions.tabLeft(s.descriptor.w);
            break;
        case TAB_RIGHT: actions.tabRight(s.descriptor.w); break;
        case FORMAT_END:
            // The end stays where it is until reverted.
            pc_ = at;
            if (finalScan || s.descriptor.d == 0) return Stop::end;
            // Subtle: a second reversion within one hand-out means the reverted
            // part holds no data descriptor; stop instead of looping.
            if (++reversions > 1) return Stop::end;
            ++progress_;
            actions.newRecord();
            depth_ = 0;
            pc_ = s.link;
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
