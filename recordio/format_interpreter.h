// The interpreter of a FormatProgram, which the output and the input side drive alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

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

// Walks a FormatProgram's byte code with its one decoder: hands out data
// descriptors, runs the control instructions through FormatActions, reverts,
// and makes the final scan at a statement's end.
class FormatInterpreter {
public:
    // Starts a statement with the program (state as at statement start).
    void begin(FormatProgram program);

    // The descriptor for the next item, or nullptr when the format offers
    // none (the end reached with reversion word 0): the item fails its type
    // check. The descriptor stays valid until the call after next. Inlined
    // into each caller and, as the scan, instantiated for the actions it is
    // given: a statement passes itself, so that its actions are direct calls.
    template <class Actions>
    [[gnu::always_inline]] const DataDescriptor* next(Actions& actions) {
        if (passesLeft_ > 1) {
            --passesLeft_;
            return inHand_;
        }
        const std::span<const std::uint8_t> program = program_;
        std::size_t at = pc_;
        std::uint8_t byte = instructionByte(program, at);
        if (!isDataDescriptor(byte & OPCODE_MASK)) {
            if ((byte & OPCODE_MASK) == GROUP_CLOSE && depth_ > 0) {
                // The end of a group's pass that moved the statement on: the
                // next pass, or the instruction after the group.
                GroupEntry& g = groups_[depth_ - 1];
                if (g.progressMark != progress_ || g.passes <= 1) {
                    at = decodeInstruction(program, at, byte).next;
                    endPass(g, progress_, actions, at);
                    pc_ = at;
                    byte = instructionByte(program, at);
                }
            }
            if ((byte & OPCODE_MASK) == LITERAL) {
                const FormatInstruction text = decodeInstruction(program, at, byte);
                // The byte after the text (0, no code, past the end).
                const std::uint8_t following = text.next < program.size() ? program[text.next] : 0;
                if (isDataDescriptor(following & OPCODE_MASK)) {
                    // Literal text and then a descriptor, as most formats
                    // begin: the text is placed here, as the scan places it.
                    ++progress_;
                    actions.literal(program.data() + text.literalOffset,
                                    static_cast<std::int32_t>(text.literalLength));
                    at = text.next;
                    byte = following;
                }
            }
        }
        if (isDataDescriptor(byte & OPCODE_MASK)) {
            // The usual case: the next instruction is a descriptor.
            ++progress_;
            return hand(decodeInstruction(program, at, byte));
        }
        return scan(actions, false) == Stop::descriptor ? inHand_ : nullptr;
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
        if (codeAt(pc_) != GROUP_CLOSE) return 0;
        // The two handed out last, in the order of the group's first two
        // instructions, each without a repeat, the group's close after them.
        // The last, b, was handed out by the last call (which would have given
        // a again for a further pass of a), so that the position lies just
        // after it and its passes left are its repeat.
        if (handed[1] != inHand_) return 0;
        const bool inFirst = inHand_ == &handed_[0].descriptor;
        const Handed& a = inFirst ? handed_[1] : handed_[0];
        const Handed& b = inFirst ? handed_[0] : handed_[1];
        if (handed[0] != &a.descriptor || a.at != g.restart || a.next != b.at || a.repeat != 1)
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
        noAdvanceSeen_ = false;
        scan(actions, true);
        return noAdvanceSeen_;
    }

    std::int32_t scaleFactor() const { return scale_; }
    bool plusSigns() const { return plusSigns_; }
    bool blankZero() const { return blankZero_; }
    void setBlankZero(bool on) { blankZero_ = on; }

private:
    enum class Stop { descriptor, colon, end };
    // What codeAt gives past the program's last byte; no instruction has it.
    static constexpr std::uint8_t PAST_END = 32;
    std::uint8_t codeAt(std::size_t at) const {
        return at < program_.size() ? program_[at] & OPCODE_MASK : PAST_END;
    }
    // Hands out the descriptor `ins`, in the slot the one before it is not
    // in, and goes on after it.
    const DataDescriptor* hand(const FormatInstruction& ins) {
        Handed& h = inHand_ == &handed_[0].descriptor ? handed_[1] : handed_[0];
        h.descriptor.code = ins.descriptor.code;
        h.descriptor.w = ins.descriptor.w;
        h.descriptor.d = ins.descriptor.d;
        h.descriptor.e = ins.descriptor.e;
        h.at = ins.offset;
        h.next = ins.next;
        h.repeat = ins.repeat;
        inHand_ = &h.descriptor;
        passesLeft_ = ins.repeat;
        pc_ = ins.next;
        return inHand_;
    }
    // The control instructions up to the next descriptor, a colon of the
    // final scan or the end; the final scan notes a NO_ADVANCE it meets in
    // noAdvanceSeen_.
    template <class Actions>
    Stop scan(Actions& actions, bool finalScan);
    struct GroupEntry;
    // The moves of one pass of the group whose first instruction is at `pc`,
    // which is left after the group's close: for a pass that handed out
    // nothing, placed nothing and ended no record, whose instructions are
    // thus moves, modes, colons and groups of them.
    PassMoves passMoves(std::size_t& pc) const;
    // The end of a pass of the innermost open group `g`, `pc` after its
    // close: the group is left after its last pass, else the next pass
    // begins at the group's first instruction.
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

    // Every member but progress_ and the hand-out slots is set by begin, as
    // the statement starts.
    std::span<const std::uint8_t> program_;
    // The offset of the next instruction.
    std::size_t pc_;
    // The last two descriptors handed out, with where their instructions
    // lie and their repeat fields; inHand_ points to the last one.
    // (Each hand-out writes its slot whole before anything reads it.)
    struct Handed {
        DataDescriptor descriptor;
        std::size_t at;
        std::size_t next;
        std::int32_t repeat;
    };
    Handed handed_[2];
    const DataDescriptor* inHand_;
    std::int64_t passesLeft_;
    struct GroupEntry {
        std::size_t restart;  // the offset of the group's first instruction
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
    // Set by the final scan alone, as it starts.
    bool noAdvanceSeen_;
};

// The scan is instantiated for each kind of actions: a statement's own are
// then direct calls.
template <class Actions>
FormatInterpreter::Stop FormatInterpreter::scan(Actions& actions, bool finalScan) {
    int reversions = 0;
    // The position and the counters are kept here during the scan and stored
    // when it stops; the program, which no action changes, is kept here too.
    std::size_t pc = pc_;
    std::uint64_t progress = progress_;
    const std::span<const std::uint8_t> program = program_;
    auto stop = [&](std::size_t at, Stop how) {
        pc_ = at;
        progress_ = progress;
        return how;
    };
    for (;;) {
        const std::size_t at = pc;
        // Dispatched on the code, each case decoding the instruction with
        // its code known.
        const std::uint8_t byte = instructionByte(program, at);
        FormatInstruction s;
        // Inlined into each case, so that the decoding knows the code.
        auto decode = [&]() __attribute__((always_inline)) {
            s = decodeInstruction(program, at, byte);
            pc = s.next;
        };
        switch (byte & OPCODE_MASK) {
        case EDIT_A:
        case EDIT_L:
        case EDIT_I:
        case EDIT_D:
        case EDIT_E:
        case EDIT_F:
        case EDIT_G:
        case EDIT_Z:
            decode();
            if (finalScan) return stop(at, Stop::descriptor);
            progress_ = progress + 1;
            hand(s);
            return Stop::descriptor;
        case LITERAL:
            decode();
            ++progress;
            actions.literal(program.data() + s.literalOffset,
                            static_cast<std::int32_t>(s.literalLength));
            break;
        case SCALE:
            decode();
            scale_ = s.repeat;
            break;
        case GROUP_OPEN:
            decode();
            if (depth_ >= MAX_GROUP_DEPTH + 1) actions.formatError(ERR_FORMAT_NESTING);
            groups_[depth_++] = GroupEntry{pc, s.repeat, progress, actions.tabPosition()};
            break;
        case GROUP_CLOSE:
            decode();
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
            decode();
            ++progress;
            actions.newRecord();
            break;
        case COLON:
            decode();
            if (finalScan) return stop(pc, Stop::colon);
            break;
        case SIGN_PLUS:
            decode();
            plusSigns_ = true;
            break;
        case SIGN_DEFAULT:
            decode();
            plusSigns_ = false;
            break;
        case BLANK_NULL:
            decode();
            blankZero_ = false;
            break;
        case BLANK_ZERO:
            decode();
            blankZero_ = true;
            break;
        case NO_ADVANCE:
            decode();
            if (finalScan) noAdvanceSeen_ = true;
            break;
        case TAB_TO:
            decode();
            actions.tabTo(s.descriptor.w);
            break;
        case TAB_LEFT:
            decode();
            actions.tabLeft(s.descriptor.w);
            break;
        case TAB_RIGHT:
            decode();
            actions.tabRight(s.descriptor.w);
            break;
        case FORMAT_END:
            decode();
            // The end stays where it is until reverted.
            if (finalScan || !s.reverts) return stop(at, Stop::end);
            // Subtle: a second reversion within one hand-out means the reverted
            // part holds no data descriptor; stop instead of looping.
            if (++reversions > 1) return stop(at, Stop::end);
            ++progress;
            actions.newRecord();
            depth_ = 0;
            pc = s.reversionOffset;
            break;
        case FORMAT_ERROR:
            decode();
            if (const int number = FORMAT_MARK_BASE + static_cast<int>(s.word);
                number >= ERR_FORMAT_INTEGER_EXPECTED && number <= ERR_FORMAT_992)
                actions.formatError(number);
            // The compiler's error mark ends its program; only a word that
            // is no error number (and is skipped) leads past it, to the end.
            if (pc == program.size()) return stop(at, Stop::end);
            break;
        default:
            // No instruction has the code.
            checkInstructionCode(byte);
            break;
        }
    }
}

}  // namespace peltovar
