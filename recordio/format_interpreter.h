// The interpreter of a FormatProgram, which the output and the input side drive alike.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "recordio/error_catalogue.h"
#include "recordio/format_program.h"
#include "recordio/invariant.h"

namespace peltovar {

// What the control instructions do; implemented by the output side, the input
// side and test fakes.
class FormatActions {
public:
    virtual ~FormatActions() = default;
    virtual void literal(const std::uint8_t* text, std::int32_t length) = 0;
    // SLASH, and the record end of a reversion.
    virtual void newRecord() = 0;
    virtual void tabTo(std::int32_t column) = 0;
    virtual void tabLeft(std::int32_t count) = 0;
    virtual void tabRight(std::int32_t count) = 0;
    // Where the next character of the record goes (or is read), and a move
    // to a position that may lie beyond 32 bits; used to make the remaining
    // passes of a group that only moves at once.
    virtual std::int64_t tabPosition() { return 0; }
    virtual void tabPlace(std::int64_t) {}
    // A FORMAT_ERROR mark reached, or groups nested too deep: raises run-time
    // error `number` (FORMAT_MARK_BASE + the mark's word); never returns.
    [[noreturn]] virtual void formatError(int number) = 0;
};

// The moves of one pass of a group, added up: they take position p (counted
// from 0) to max(floor, p + shift), floor being where they take position 0,
// as a move left stops at the record's first column. Far beyond the end of
// any record, positions and shifts are kept well inside 64 bits.
struct PassMoves {
    static constexpr std::int64_t LIMIT = INT64_MAX / 4;
    std::int64_t floor = 0;
    std::int64_t shift = 0;
    // A move to a column (T): after it the pass ends at the same position
    // wherever it began.
    bool toColumn = false;

    // TRn and nX; a count below 0 moves left, as the reader's TR does.
    void right(std::int64_t n) {
        if (n < 0) return left(-n);
        floor = std::min(floor + n, LIMIT);
        shift = std::min(shift + n, LIMIT);
    }
    // TLn: n columns left, not before the first.
    void left(std::int64_t n) {
        floor = std::max<std::int64_t>(0, floor - n);
        shift = std::max(shift - n, -LIMIT);
    }
    // These moves, then `later`.
    void then(const PassMoves& later) {
        floor = later.from(floor);
        shift = std::clamp(shift + later.shift, -LIMIT, LIMIT);
        toColumn = toColumn || later.toColumn;
    }
    // The moves of `passes` (1 or more) passes one after another: a pass
    // that moves right moves on by shift from the second pass on (each
    // begins at or right of floor); one that moves left stops at floor.
    PassMoves repeated(std::int64_t passes) const {
        const std::int64_t magnitude = shift < 0 ? -shift : shift;
        const std::int64_t total =
            magnitude != 0 && passes > LIMIT / magnitude ? LIMIT : magnitude * passes;
        PassMoves r = *this;
        r.shift = shift < 0 ? -total : total;
        if (shift > 0) r.floor = std::min(floor + (total - shift), LIMIT);
        return r;
    }
    // Where the moves take position p.
    std::int64_t from(std::int64_t p) const { return std::max(floor, std::min(p, LIMIT) + shift); }
};

// A decode area that keeps the bytes of the program decoded into it last:
// while a statement's program has the same bytes, its steps are not decoded
// again.
struct DecodeCache {
    std::vector<FormatStep> steps;
    std::vector<std::uint8_t> bytes;
};

// Hands out data descriptors, runs the control instructions through
// FormatActions, reverts, and makes the final scan at a statement's end.
class FormatInterpreter {
public:
    // decodeArea: where programs that bring no steps are decoded; kept from
    // one statement to the next, so that decoding reuses its storage.
    explicit FormatInterpreter(std::vector<FormatStep>& decodeArea) : decodedSteps_(decodeArea) {}
    explicit FormatInterpreter(DecodeCache& cache)
        : decodedSteps_(cache.steps), decodedBytes_(&cache.bytes) {}

    // Starts a statement with the program (state as at statement start). A
    // program built into the executable brings its steps; any other is
    // decoded into the decode area.
    void begin(FormatProgram program);

    // The descriptor for the next item, or nullptr when the format offers
    // none (the end reached with reversion word 0): the item fails its type
    // check. The descriptor stays valid until the next call. Inlined into
    // each caller and, as the scan, instantiated for the actions it is
    // given: a statement passes itself, so that its actions are direct calls.
    template <class Actions>
    [[gnu::always_inline]] const DataDescriptor* next(Actions& actions) {
        if (--passesLeft_ > 0) return inHand_;
        if (steps_[pc_].code == GROUP_CLOSE && depth_ > 0) {
            // The end of a group's pass that moved the statement on: the next
            // pass, or the step after the group.
            GroupEntry& g = groups_[depth_ - 1];
            if (g.progressMark != progress_ || g.passes <= 1) {
                std::size_t pc = pc_ + 1;
                endPass(g, progress_, actions, pc);
                pc_ = pc;
            }
        }
        const FormatStep* s = &steps_[pc_];
        if (s->code == LITERAL && isDataDescriptor(s[1].code)) {
            // Literal text and then a descriptor, as most formats begin: the
            // text is placed here, as the scan places it.
            ++progress_;
            actions.literal(bytes_ + s->text.offset, s->text.length);
            ++pc_;
            ++s;
        }
        if (isDataDescriptor(s->code)) {
            // The usual case: the next step is a descriptor.
            ++pc_;
            inHand_ = &s->descriptor;
            passesLeft_ = s->repeat;
            ++progress_;
            return inHand_;
        }
        bool noAdvance = false;
        return scan(actions, false, noAdvance) == Stop::descriptor ? inHand_ : nullptr;
    }
    // next() for a run of up to `most` items: the descriptor, and in `run`
    // how many of the items it serves (at least 1), as that many calls of
    // next() would return it, with no control instruction in between.
    template <class Actions>
    [[gnu::always_inline]] const DataDescriptor* next(Actions& actions, std::int64_t most,
                                                      std::int64_t& run) {
        const DataDescriptor* const d = next(actions);
        run = d != nullptr ? 1 + takePasses(most - 1) : 1;
        return d;
    }
    // Up to `count` further passes of the descriptor next() handed out last,
    // taken at once: as many calls of next() would return it again, with no
    // control instruction in between. Returns how many were taken.
    std::int64_t takePasses(std::int64_t count) {
        const std::int64_t taken = std::min(count, passesLeft_ - 1);
        if (taken <= 0) return 0;
        passesLeft_ -= taken;
        return taken;
    }
    // Where next() has just handed out `width` descriptors, `handed` (1 or
    // 2), for the elements of one pass over as many items: up to `count`
    // further passes taken at once, as as many calls of next() would hand out
    // the same descriptors again with no control instruction between them:
    // for one, the further passes of its repeat count (6I7); for two, the
    // further passes of an innermost group made of just the two, each once
    // (6(F6.2,A)). Returns how many were taken.
    std::int64_t takeRepeats(std::int64_t count, std::size_t width,
                             const DataDescriptor* const* handed) {
        if (count <= 0 || handed[width - 1] == nullptr) return 0;
        if (width == 1) return takePasses(count);
        if (width != 2 || depth_ == 0 || passesLeft_ != 1) return 0;
        GroupEntry& g = groups_[depth_ - 1];
        if (steps_[pc_].code != GROUP_CLOSE || g.restart + 2 != pc_) return 0;
        const FormatStep& a = steps_[g.restart];
        const FormatStep& b = steps_[g.restart + 1];
        if (&a.descriptor != handed[0] || &b.descriptor != handed[1] || a.repeat != 1 ||
            b.repeat != 1)
            return 0;
        const std::int64_t taken = std::min(count, g.passes - 1);
        if (taken <= 0) return 0;
        // As after the last of them: its two descriptors handed out, the
        // group's close next.
        g.passes -= taken;
        progress_ += 2 * static_cast<std::uint64_t>(taken);
        g.progressMark = progress_ - 2;
        return taken;
    }

    // The final scan at the end of the statement. Returns true when it met a
    // NO_ADVANCE, so that the open record is left open.
    template <class Actions>
    bool finalScan(Actions& actions) {
        if (passesLeft_ >= 2) return false;
        bool noAdvance = false;
        scan(actions, true, noAdvance);
        return noAdvance;
    }

    std::int32_t scaleFactor() const { return scale_; }
    bool plusSigns() const { return plusSigns_; }
    bool blankZero() const { return blankZero_; }
    void setBlankZero(bool on) { blankZero_ = on; }

private:
    enum class Stop { descriptor, colon, end };
    // The control instructions up to the next descriptor, a colon of the
    // final scan or the end.
    template <class Actions>
    Stop scan(Actions& actions, bool finalScan, bool& noAdvanceSeen);
    struct GroupEntry;
    // The moves of one pass of the group whose first step is at `pc`, which
    // is left after the group's close: for a pass that handed out nothing,
    // placed nothing and ended no record, whose steps are thus moves, modes,
    // colons and groups of them.
    PassMoves passMoves(std::size_t& pc) const;
    // The end of a pass of the innermost open group `g`, `pc` after its
    // close: the group is left after its last pass, else the next pass
    // begins at the group's first step.
    template <class Actions>
    void endPass(GroupEntry& g, std::uint64_t progress, Actions& actions, std::size_t& pc) {
        if (--g.passes <= 0) {
            --depth_;
            return;
        }
        g.progressMark = progress;
        g.startTab = actions.tabPosition();
        pc = g.restart;
    }

    // The steps of the last program decoded, and with a DecodeCache its bytes.
    std::vector<FormatStep>& decodedSteps_;
    std::vector<std::uint8_t>* decodedBytes_ = nullptr;

    // Every member but progress_ is set by begin, as the statement starts.
    const FormatStep* steps_;
    const std::uint8_t* bytes_;
    std::size_t pc_;
    const DataDescriptor* inHand_;  // in the program's steps
    std::int64_t passesLeft_;
    struct GroupEntry {
        std::size_t restart;
        std::int64_t passes;
        std::uint64_t progressMark;  // progress_ when the current pass began
        std::int64_t startTab;       // the tab position when the current pass began
    };
    // Counts what moves a statement on: descriptors handed out, literals,
    // record ends. A group pass that moves nothing on only repeats its moves
    // and modes.
    std::uint64_t progress_ = 0;
    // Written as groups are entered (up to depth_), so left unset until then.
    GroupEntry groups_[MAX_GROUP_DEPTH + 1];
    int depth_;
    std::int32_t scale_;
    bool plusSigns_;
    bool blankZero_;
};

// The scan is instantiated for each kind of actions: a statement's own are
// then direct calls.
template <class Actions>
FormatInterpreter::Stop FormatInterpreter::scan(Actions& actions, bool finalScan,
                                                bool& noAdvanceSeen) {
    int reversions = 0;
    const FormatStep* const steps = steps_;
    // The position and the counters are kept here during the scan and stored
    // when it stops.
    std::size_t pc = pc_;
    std::uint64_t progress = progress_;
    auto stop = [&](std::size_t at, Stop how) {
        pc_ = at;
        progress_ = progress;
        return how;
    };
    for (;;) {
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
            pc = s.to;
            break;
        case LITERAL:
            ++progress;
            actions.literal(bytes_ + s.text.offset, s.text.length);
            break;
        case SCALE: scale_ = s.repeat; break;
        case GROUP_OPEN:
            if (depth_ >= MAX_GROUP_DEPTH + 1) actions.formatError(ERR_FORMAT_NESTING);
            groups_[depth_++] = GroupEntry{pc, s.repeat, progress, actions.tabPosition()};
            break;
        case GROUP_CLOSE:
            if (depth_ > 0) {
                GroupEntry& g = groups_[depth_ - 1];
                if (g.passes > 1 && g.progressMark == progress) {
                    // A pass that handed out nothing, placed nothing and ended no
                    // record: every further pass sets the same modes and makes
                    // the same moves again. The passes left are made at once,
                    // by their moves added up.
                    std::size_t first = g.restart;
                    const PassMoves moves = passMoves(first);
                    const std::int64_t here = actions.tabPosition();
                    if (!moves.toColumn) {
                        const std::int64_t target = moves.repeated(g.passes - 1).from(here);
                        if (target != here) actions.tabPlace(target);
                        --depth_;
                        break;
                    }
                    // With a move to a column, every pass from the second on
                    // ends where it began: the passes run until one does.
                    if (here == g.startTab) {
                        --depth_;
                        break;
                    }
                }
                endPass(g, progress, actions, pc);
            }
            break;
        case SLASH:
            ++progress;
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
        case TAB_TO: actions.tabTo(s.descriptor.w); break;
        case TAB_LEFT: actions.tabLeft(s.descriptor.w); break;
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
            pc = s.to;
            break;
        case FORMAT_ERROR:
            if (const int number = FORMAT_MARK_BASE + static_cast<int>(s.word);
                number >= ERR_FORMAT_INTEGER_EXPECTED && number <= ERR_FORMAT_992)
                actions.formatError(number);
            break;
        default: PELTOVAR_ASSERT(false, "a decoded step has a code of the byte code");
        }
    }
}

}  // namespace peltovar
