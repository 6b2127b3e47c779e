// Formats compiled when the program is built, held in constant storage.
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

// COUNT formats compiled when the program is built: their bytes one after
// another in constant storage of BYTES bytes. Made by
// compileConstantFormats, then cut to size by constantFormats.
template <std::size_t COUNT, std::size_t BYTES>
struct ConstantFormats {
    std::array<std::uint8_t, BYTES> bytes{};
    // Format i's bytes begin at byteStart[i] and end where those of format
    // i + 1 begin; the last entry is the bytes in use.
    std::array<std::size_t, COUNT + 1> byteStart{};
    // The first format that compiled with an error mark, or COUNT.
    std::size_t firstUnclean = COUNT;
    // Whether every format found room.
    bool fits = true;

    constexpr FormatProgram program(std::size_t i) const {
        const std::span<const std::uint8_t> allBytes(bytes);
        return FormatProgram(allBytes.subspan(byteStart[i], byteStart[i + 1] - byteStart[i]));
    }
};

// Room to compile `text`: twice its length and some (a group opened is two
// bytes for its one character). A format that needs more finds no room, and
// the check of `fits` stops the build.
constexpr std::size_t constantFormatRoom(std::string_view text) { return 2 * text.size() + 8; }

// Compiles each text once, into room of BYTES bytes (a format that finds no
// room leaves `fits` false and the rest unmade). A text that compiles with
// an error mark keeps its bytes and is named by firstUnclean.
template <std::size_t BYTES, std::size_t COUNT>
constexpr ConstantFormats<COUNT, BYTES> compileConstantFormats(
    const std::array<std::string_view, COUNT>& texts) {
    ConstantFormats<COUNT, BYTES> set;
    std::vector<std::uint8_t> program;
    std::size_t byteAt = 0;
    for (std::size_t i = 0; i < COUNT; ++i) {
        compileFormat(texts[i], program);
        for (std::size_t at = 0; at < program.size();) {
            const FormatInstruction ins = decodeInstruction(program, at);
            if (ins.code == FORMAT_ERROR && set.firstUnclean == COUNT) set.firstUnclean = i;
            at = ins.next;
        }
        if (program.size() > BYTES - byteAt) {
            set.fits = false;
            return set;
        }
        for (const std::uint8_t b : program) set.bytes[byteAt++] = b;
        set.byteStart[i + 1] = byteAt;
    }
    return set;
}

// The formats of `roomy` in storage of the size they take: BYTES is roomy's
// last byteStart.
template <std::size_t BYTES, std::size_t COUNT, std::size_t ROOMY_BYTES>
constexpr ConstantFormats<COUNT, BYTES> constantFormats(
    const ConstantFormats<COUNT, ROOMY_BYTES>& roomy) {
    static_assert(BYTES <= ROOMY_BYTES, "cut to the size in use");
    ConstantFormats<COUNT, BYTES> set;
    for (std::size_t i = 0; i < BYTES; ++i) set.bytes[i] = roomy.bytes[i];
    set.byteStart = roomy.byteStart;
    set.firstUnclean = roomy.firstUnclean;
    set.fits = roomy.fits;
    return set;
}

}  // namespace peltovar
