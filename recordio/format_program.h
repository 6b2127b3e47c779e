// The byte code of a compiled format: codes and operands, and its one decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recordio/invariant.h"

namespace peltovar {

// The byte code: each instruction is one byte (code in bits 0-4, bit 5 set
// when a repeat field comes first, bits 6-7 the number of further operands),
// then its operands, each one signed byte or the escape byte 127 followed by
// four bytes of a little-endian 32-bit value; LITERAL is followed by its text,
// FORMAT_END and FORMAT_ERROR by a 16-bit little-endian word. FormatProgram
// (below) holds a program's bytes.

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

// The codes of the byte code, a bit for each; 0, 1, 4, 5, 15, 16, 17 and 20 are none.
inline constexpr std::uint32_t INSTRUCTION_CODES = 0xFFEC7FCCu;

inline constexpr bool isInstructionCode(std::uint8_t code) {
    return code < 32 && ((INSTRUCTION_CODES >> code) & 1u) != 0;
}

inline constexpr std::uint8_t makeInstructionByte(std::uint8_t code, bool repeat, int operands) {
    return static_cast<std::uint8_t>(code | (repeat ? REPEAT_FLAG : 0) |
                                     (operands << OPERAND_COUNT_SHIFT));
}

// A data descriptor with its operands (absent operands take their defaults:
// first 0, second 1, third 2).
struct DataDescriptor {
    std::uint8_t code = 0;
    std::int32_t w = 0;
    std::int32_t d = 1;
    std::int32_t e = 2;
};

// One instruction of a program, decoded.
struct FormatInstruction {
    std::uint8_t code = 0;
    bool hasRepeat = false;
    std::int32_t repeat = 1;  // the repeat field; 1 when absent
    int operandCount = 0;     // operands after the repeat field, 0 to 3
    DataDescriptor descriptor;  // the code and the operands, absent ones at their defaults
    std::size_t offset = 0;   // where the instruction byte lies
    std::size_t next = 0;     // just after the instruction with its text or word
    // LITERAL: where its text lies in the program, and its length.
    std::size_t literalOffset = 0;
    std::size_t literalLength = 0;
    // FORMAT_END: whether the format reverts, and to which offset.
    bool reverts = false;
    std::size_t reversionOffset = 0;
    // FORMAT_END and FORMAT_ERROR: the word as written (for FORMAT_ERROR the error number).
    std::uint16_t word = 0;
};

// The operand at `at`, which is left after it: one signed byte, or the
// escape byte and four bytes of a little-endian 32-bit value.
[[gnu::always_inline]] constexpr std::int32_t decodeOperand(std::span<const std::uint8_t> bytes,
                                                            std::size_t& at) {
    PELTOVAR_ASSERT(at < bytes.size(), "a format program's operands lie inside it");
    const std::uint8_t first = bytes[at++];
    if (first != OPERAND_ESCAPE) [[likely]]
        return static_cast<std::int32_t>(static_cast<std::int8_t>(first));
    PELTOVAR_ASSERT(bytes.size() - at >= 4, "a format program's operands lie inside it");
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at++]} << (8 * i);
    return static_cast<std::int32_t>(value);
}

// The 16-bit little-endian word at `at`, which is left after it.
[[gnu::always_inline]] constexpr std::uint16_t decodeWord(std::span<const std::uint8_t> bytes,
                                                          std::size_t& at) {
    PELTOVAR_ASSERT(bytes.size() - at >= 2, "a format program's last word lies inside it");
    const auto value = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    at += 2;
    return value;
}

// The instruction byte at `offset`, the first part of decoding an
// instruction. A program that is cut short (the offset at its end) is a
// broken invariant: every program comes from the compiler.
[[gnu::always_inline]] constexpr std::uint8_t instructionByte(std::span<const std::uint8_t> bytes,
                                                              std::size_t offset) {
    PELTOVAR_ASSERT(offset < bytes.size(),
                    "a format program ends with FORMAT_END or an error mark");
    return bytes[offset];
}

// A code outside the byte code is a broken invariant as well. Who decodes
// an instruction with its byte checks the code: the interpreter where its
// dispatch finds no instruction of the code (a data descriptor's code is one).
[[gnu::always_inline]] constexpr void checkInstructionCode(std::uint8_t byte) {
    PELTOVAR_ASSERT(isInstructionCode(byte & OPCODE_MASK),
                    "a format program holds only codes of the byte code");
}

// The rest: decodes the instruction at `offset`, whose byte instructionByte
// gave and whose code is one of the byte code. Operands, text or a word running past the program's end, and a
// reversion point before its start, are broken invariants too.
[[gnu::always_inline]] constexpr FormatInstruction
decodeInstruction(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint8_t byte) {
    FormatInstruction ins;
    ins.offset = offset;
    std::size_t at = offset + 1;
    ins.code = byte & OPCODE_MASK;
    ins.hasRepeat = (byte & REPEAT_FLAG) != 0;
    if (ins.hasRepeat) ins.repeat = decodeOperand(bytes, at);
    ins.operandCount = byte >> OPERAND_COUNT_SHIFT;
    // Absent operands take their defaults.
    std::int32_t w = 0, d = 1, e = 2;
    if (ins.operandCount > 0) {
        w = decodeOperand(bytes, at);
        if (ins.operandCount > 1) {
            d = decodeOperand(bytes, at);
            if (ins.operandCount > 2) e = decodeOperand(bytes, at);
        }
    }
    ins.descriptor = DataDescriptor{ins.code, w, d, e};
    if (ins.code == LITERAL) [[unlikely]] {
        // A length below 0 is, as a size, far beyond any program's end.
        PELTOVAR_ASSERT(ins.hasRepeat && static_cast<std::size_t>(static_cast<std::int64_t>(
                                             ins.repeat)) <= bytes.size() - at,
                        "a literal's text lies inside its format program");
        ins.literalOffset = at;
        ins.literalLength = static_cast<std::size_t>(ins.repeat);
        at += ins.literalLength;
    } else if (ins.code == FORMAT_END) [[unlikely]] {
        // The reversion point lies `word` bytes before the word; 0: none.
        const std::size_t wordAt = at;
        ins.word = decodeWord(bytes, at);
        ins.reverts = ins.word != 0;
        PELTOVAR_ASSERT(ins.word <= wordAt, "a format's reversion point lies inside its program");
        ins.reversionOffset = ins.reverts ? wordAt - ins.word : 0;
    } else if (ins.code == FORMAT_ERROR) [[unlikely]] {
        ins.word = decodeWord(bytes, at);
    }
    ins.next = at;
    return ins;
}

// Decodes the instruction at `offset`: the parts above, the code checked.
[[gnu::always_inline]] constexpr FormatInstruction
decodeInstruction(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::uint8_t byte = instructionByte(bytes, offset);
    checkInstructionCode(byte);
    return decodeInstruction(bytes, offset, byte);
}

// Every instruction of a program from its first byte to its last, in order.
std::vector<FormatInstruction> instructionsOf(std::span<const std::uint8_t> bytes);

// A compiled format: its bytes, the byte code above. A FormatProgram only
// refers to storage that its owner keeps.
class FormatProgram {
public:
    constexpr FormatProgram() = default;
    constexpr FormatProgram(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    constexpr FormatProgram(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    constexpr std::span<const std::uint8_t> bytes() const { return bytes_; }

    constexpr const std::uint8_t* data() const { return bytes_.data(); }
    constexpr std::size_t size() const { return bytes_.size(); }
    constexpr bool empty() const { return bytes_.empty(); }
    constexpr const std::uint8_t* begin() const { return bytes_.data(); }
    constexpr const std::uint8_t* end() const { return bytes_.data() + bytes_.size(); }
    constexpr std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace peltovar
