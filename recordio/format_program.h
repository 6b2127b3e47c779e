// The byte code of a compiled format: instruction codes, operand encoding, decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace peltovar {

// A compiled format: an immutable sequence of instruction bytes. Each
// instruction is one byte (code in bits 0-4, bit 5 set when a repeat field
// comes first, bits 6-7 the number of further operands), then its operands,
// each one signed byte or the escape byte 127 followed by four bytes of a
// little-endian 32-bit value; LITERAL is followed by its text, FORMAT_END and
// FORMAT_ERROR by a 16-bit little-endian word.
using FormatProgram = std::span<const std::uint8_t>;

enum FormatOpCode : std::uint8_t {
    LITERAL = 2,
    SCALE = 3,
    EDIT_A = 6,
    EDIT_L = 7,
    EDIT_I = 8,
    EDIT_D = 9,
    EDIT_E = 10,
    EDIT_F = 11,
    EDIT_G = 12,
    EDIT_Z = 13,
    GROUP_OPEN = 14,
    SLASH = 18,
    COLON = 19,
    SIGN_PLUS = 21,
    SIGN_DEFAULT = 22,
    BLANK_NULL = 23,
    BLANK_ZERO = 24,
    NO_ADVANCE = 25,
    GROUP_CLOSE = 26,
    TAB_TO = 27,
    TAB_LEFT = 28,
    TAB_RIGHT = 29,
    FORMAT_END = 30,
    FORMAT_ERROR = 31,
};

inline constexpr std::uint8_t OPCODE_MASK = 0x1F;
inline constexpr std::uint8_t REPEAT_FLAG = 0x20;
inline constexpr int OPERAND_COUNT_SHIFT = 6;
inline constexpr std::uint8_t OPERAND_ESCAPE = 127;
// The compiler writes one byte for operands in this range and the escape form otherwise.
inline constexpr std::int32_t SHORT_OPERAND_MIN = -120;
inline constexpr std::int32_t SHORT_OPERAND_MAX = 120;
inline constexpr int MAX_GROUP_DEPTH = 16;

inline constexpr bool isDataDescriptor(std::uint8_t code) {
    return code >= EDIT_A && code <= EDIT_Z;
}

inline constexpr std::uint8_t makeInstructionByte(std::uint8_t code, bool repeat, int operands) {
    return static_cast<std::uint8_t>(code | (repeat ? REPEAT_FLAG : 0) |
                                     (operands << OPERAND_COUNT_SHIFT));
}

}  // namespace peltovar
