// Formats compiled and decoded when the program is built, held in constant storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "recordio/format_compiler.h"
#include "recordio/format_program.h"

namespace peltovar {

// A format compiled and decoded when the program is built: its bytes and
// steps in constant storage. Made by constantFormat.
template <std::size_t BYTES, std::size_t STEPS>
struct ConstantFormat {
    std::array<std::uint8_t, BYTES> bytes{};
    std::array<FormatStep, STEPS> steps{};

    constexpr FormatProgram program() const { return FormatProgram(bytes, steps); }
};

// What compiling a text when the program is built gives: the sizes of its
// program and steps, and whether it compiled without an error mark.
struct ConstantFormatShape {
    std::size_t bytes = 0;
    std::size_t steps = 0;
    bool clean = false;
};

constexpr ConstantFormatShape constantFormatShape(std::string_view text) {
    const std::vector<std::uint8_t> program = compileFormat(text);
    ConstantFormatShape shape;
    shape.bytes = program.size();
    shape.clean = true;
    for (std::size_t at = 0; at < program.size();) {
        const FormatInstruction ins = decodeInstruction(program, at);
        if (ins.code == FORMAT_ERROR) shape.clean = false;
        at = ins.next;
    }
    if (!shape.clean) return shape;
    std::vector<FormatStep> steps;
    decodeSteps(program, steps);
    shape.steps = steps.size();
    return shape;
}

// The constant form of a text whose shape is known (and clean): use as
//   static constexpr auto SHAPE = constantFormatShape(TEXT);
//   static_assert(SHAPE.clean, "...");
//   static constexpr auto FORMAT = constantFormat<SHAPE.bytes, SHAPE.steps>(TEXT);
template <std::size_t BYTES, std::size_t STEPS>
constexpr ConstantFormat<BYTES, STEPS> constantFormat(std::string_view text) {
    const std::vector<std::uint8_t> program = compileFormat(text);
    std::vector<FormatStep> steps;
    decodeSteps(program, steps);
    ConstantFormat<BYTES, STEPS> format;
    for (std::size_t i = 0; i < BYTES; ++i) format.bytes[i] = program[i];
    for (std::size_t i = 0; i < STEPS; ++i) format.steps[i] = steps[i];
    return format;
}

}  // namespace peltovar
