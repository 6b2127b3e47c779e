// Formats compiled and decoded when the program is built, held in constant storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "recordio/format_compiler.h"
#include "recordio/format_program.h"

namespace peltovar {

// COUNT formats compiled and decoded when the program is built: their bytes
// and steps one after another in constant storage of BYTES bytes and STEPS
// steps. Made by compileConstantFormats, then cut to size by constantFormats.
template <std::size_t COUNT, std::size_t BYTES, std::size_t STEPS>
struct ConstantFormats {
    std::array<std::uint8_t, BYTES> bytes{};
    std::array<FormatStep, STEPS> steps{};
    // Format i's bytes and steps begin at byteStart[i] and stepStart[i] and
    // end where those of format i + 1 begin; the last entries are the bytes
    // and steps in use.
    std::array<std::size_t, COUNT + 1> byteStart{};
    std::array<std::size_t, COUNT + 1> stepStart{};
    // The first format that compiled with an error mark, or COUNT.
    std::size_t firstUnclean = COUNT;
    // Whether every format found room.
    bool fits = true;

    constexpr FormatProgram program(std::size_t i) const {
        const std::span<const std::uint8_t> allBytes(bytes);
        const std::span<const FormatStep> allSteps(steps);
        return FormatProgram(allBytes.subspan(byteStart[i], byteStart[i + 1] - byteStart[i]),
                             allSteps.subspan(stepStart[i], stepStart[i + 1] - stepStart[i]));
    }
};

// Room to compile and decode `text`: twice its length and some (a group
// opened is two bytes for its one character). A format that needs more
// finds no room, and the check of `fits` stops the build.
constexpr std::size_t constantFormatRoom(std::string_view text) { return 2 * text.size() + 8; }

// Compiles and decodes each text once, into room of BYTES bytes and STEPS
// steps (a format that finds no room leaves `fits` false and the rest
// unmade). A text that compiles with an error mark keeps its bytes, without
// steps, and is named by firstUnclean.
template <std::size_t BYTES, std::size_t STEPS, std::size_t COUNT>
constexpr ConstantFormats<COUNT, BYTES, STEPS> compileConstantFormats(
    const std::array<std::string_view, COUNT>& texts) {
    ConstantFormats<COUNT, BYTES, STEPS> set;
    std::vector<std::uint8_t> program;
    std::vector<FormatStep> steps;
    std::size_t byteAt = 0;
    std::size_t stepAt = 0;
    for (std::size_t i = 0; i < COUNT; ++i) {
        compileFormat(texts[i], program);
        bool clean = true;
        for (std::size_t at = 0; at < program.size();) {
            const FormatInstruction ins = decodeInstruction(program, at);
            if (ins.code == FORMAT_ERROR) clean = false;
            at = ins.next;
        }
        steps.clear();
        if (clean) {
            decodeSteps(program, steps);
        } else if (set.firstUnclean == COUNT) {
            set.firstUnclean = i;
        }
        if (program.size() > BYTES - byteAt || steps.size() > STEPS - stepAt) {
            set.fits = false;
            return set;
        }
        for (const std::uint8_t b : program) set.bytes[byteAt++] = b;
        for (const FormatStep& s : steps) set.steps[stepAt++] = s;
        set.byteStart[i + 1] = byteAt;
        set.stepStart[i + 1] = stepAt;
    }
    return set;
}

// The formats of `roomy` in storage of the size they take: BYTES and STEPS
// are roomy's last byteStart and stepStart.
template <std::size_t BYTES, std::size_t STEPS, std::size_t COUNT, std::size_t ROOMY_BYTES,
          std::size_t ROOMY_STEPS>
constexpr ConstantFormats<COUNT, BYTES, STEPS> constantFormats(
    const ConstantFormats<COUNT, ROOMY_BYTES, ROOMY_STEPS>& roomy) {
    static_assert(BYTES <= ROOMY_BYTES && STEPS <= ROOMY_STEPS, "cut to the size in use");
    ConstantFormats<COUNT, BYTES, STEPS> set;
    for (std::size_t i = 0; i < BYTES; ++i) set.bytes[i] = roomy.bytes[i];
    for (std::size_t i = 0; i < STEPS; ++i) set.steps[i] = roomy.steps[i];
    set.byteStart = roomy.byteStart;
    set.stepStart = roomy.stepStart;
    set.firstUnclean = roomy.firstUnclean;
    set.fits = roomy.fits;
    return set;
}

}  // namespace peltovar
