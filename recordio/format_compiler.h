// The format compiler: format text to FormatProgram byte code, at run time or at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "recordio/error_catalogue.h"
#include "recordio/format_program.h"

namespace peltovar {
namespace format_compiler {


// Format error numbers, written after a FORMAT_ERROR mark; a READ that reaches
// the mark raises run-time error FORMAT_MARK_BASE + the number (the catalogue's
// F6980 to F6991).
constexpr std::uint16_t markOf(int runTimeError) {
    return static_cast<std::uint16_t>(runTimeError - FORMAT_MARK_BASE);
}
enum FormatErrorNumber : std::uint16_t {
    INTEGER_EXPECTED = markOf(ERR_FORMAT_INTEGER_EXPECTED),
    LEFT_PAREN_EXPECTED = markOf(ERR_FORMAT_LEFT_PAREN),
    POSITIVE_INTEGER_EXPECTED = markOf(ERR_FORMAT_POSITIVE_INTEGER),
    REPEAT_ON_NONREPEATABLE = markOf(ERR_FORMAT_REPEAT_NONREPEATABLE),
    INTEGER_BEFORE_HXP_EXPECTED = markOf(ERR_FORMAT_INTEGER_BEFORE_HXP),
    N_OR_Z_EXPECTED = markOf(ERR_FORMAT_N_OR_Z),
    NESTING_LIMIT = markOf(ERR_FORMAT_NESTING),
    POINT_EXPECTED = markOf(ERR_FORMAT_POINT),
    UNEXPECTED_END = markOf(ERR_FORMAT_UNEXPECTED_END),
    UNEXPECTED_CHARACTER = markOf(ERR_FORMAT_UNEXPECTED_CHAR),
    M_EXCEEDS_W = markOf(ERR_FORMAT_M_EXCEEDS_W),
    INTEGER_OUT_OF_RANGE = markOf(ERR_FORMAT_OUT_OF_RANGE),
};

enum class Token : std::uint8_t {
    END_OF_TEXT,
    NUMBER,
    X,
    H,
    P,
    A,
    L,
    I,
    D,
    E,
    F,
    G,
    Z,
    OPEN,
    CLOSE,
    APOSTROPHE,
    SLASH,
    COLON,
    S,
    B,
    N,
    T,
    R,
    NO_ADVANCE,
    POINT,
    PLUS,
    MINUS,
    COMMA,
    UNEXPECTED,
};

constexpr char BLANK = ' ';
constexpr char APOSTROPHE_CHAR = '\'';
constexpr std::int64_t LARGEST_NUMBER = std::numeric_limits<std::int32_t>::max();

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr Token tokenOf(char c) {
    switch (c) {
    case 'X': case 'x': return Token::X;
    case 'H': case 'h': return Token::H;
    case 'P': case 'p': return Token::P;
    case 'A': case 'a': return Token::A;
    case 'L': case 'l': return Token::L;
    case 'I': case 'i': return Token::I;
    case 'D': case 'd': return Token::D;
    case 'E': case 'e': return Token::E;
    case 'F': case 'f': return Token::F;
    case 'G': case 'g': return Token::G;
    case 'Z': case 'z': return Token::Z;
    case 'S': case 's': return Token::S;
    case 'B': case 'b': return Token::B;
    case 'N': case 'n': return Token::N;
    case 'T': case 't': return Token::T;
    case 'R': case 'r': return Token::R;
    case '(': return Token::OPEN;
    case ')': return Token::CLOSE;
    case APOSTROPHE_CHAR: return Token::APOSTROPHE;
    case '/': return Token::SLASH;
    case ':': return Token::COLON;
    case '$': case '\\': return Token::NO_ADVANCE;
    case '.': return Token::POINT;
    case '+': return Token::PLUS;
    case '-': return Token::MINUS;
    case ',': return Token::COMMA;
    default: return Token::UNEXPECTED;
    }
}

// What an item left behind for the loop over items.
enum class ItemEnd : std::uint8_t {
    NEXT,          // a comma may follow and is skipped
    GROUP_OPENED,  // the next item starts right here: a comma now is an item of its own
    FORMAT_CLOSED,
    FAILED,
};

class FormatCompiler {
public:
    constexpr FormatCompiler(std::string_view text, std::vector<std::uint8_t>& out)
        : text_(text), out_(out) {}

    constexpr void compile() {
        out_.clear();
        advance();
        if (token_ != Token::OPEN) {
            fail(LEFT_PAREN_EXPECTED);
            return;
        }
        advance();
        for (;;) {
            opcodeAt_ = out_.size();
            const ItemEnd end = compileItem();
            if (end == ItemEnd::FORMAT_CLOSED || end == ItemEnd::FAILED) return;
            if (end == ItemEnd::NEXT && token_ == Token::COMMA) advance();
        }
    }

private:
    // Reads the next token into token_ (and number_ for a number). Blanks are
    // skipped before a token and between the digits of a number; the cursor
    // is left just after the token's last character, which is where the text
    // of an H or apostrophe literal begins.
    constexpr void advance() {
        while (cursor_ < text_.size() && text_[cursor_] == BLANK) ++cursor_;
        if (cursor_ >= text_.size()) {
            token_ = Token::END_OF_TEXT;
            return;
        }
        const char c = text_[cursor_];
        if (!isDigit(c)) {
            token_ = tokenOf(c);
            ++cursor_;
            return;
        }
        // Subtle: a number too large is only flagged here; it is an error of
        // the item that takes the number, which need not be the item that
        // looked ahead at it.
        std::int64_t value = 0;
        bool tooLarge = false;
        for (;;) {
            if (!tooLarge) {
                value = value * 10 + (text_[cursor_] - '0');
                tooLarge = value > LARGEST_NUMBER;
            }
            ++cursor_;
            std::size_t next = cursor_;
            while (next < text_.size() && text_[next] == BLANK) ++next;
            if (next >= text_.size() || !isDigit(text_[next])) break;
            cursor_ = next;
        }
        token_ = Token::NUMBER;
        number_ = tooLarge ? 0 : static_cast<std::int32_t>(value);
        numberTooLarge_ = tooLarge;
    }

    // Replaces the failing item (from its opcode byte on) by the error mark.
    constexpr void fail(std::uint16_t error) {
        out_.resize(opcodeAt_);
        out_.push_back(FORMAT_ERROR);
        putWord(error);
    }

    constexpr void putWord(std::uint16_t word) {
        out_.push_back(static_cast<std::uint8_t>(word & 0xFF));
        out_.push_back(static_cast<std::uint8_t>(word >> 8));
    }

    constexpr void putOperand(std::int32_t value) {
        if (value >= SHORT_OPERAND_MIN && value <= SHORT_OPERAND_MAX) {
            out_.push_back(static_cast<std::uint8_t>(value));
            return;
        }
        const auto bits = static_cast<std::uint32_t>(value);
        out_.push_back(OPERAND_ESCAPE);
        for (int shift = 0; shift < 32; shift += 8) {
            out_.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
        }
    }

    constexpr void setOpcode(std::uint8_t code, bool repeat, int operands) {
        out_[opcodeAt_] = makeInstructionByte(code, repeat, operands);
    }

    // Takes the current token as a number operand: 0 when it was put out,
    // else the error of the item.
    constexpr std::uint16_t takeNumber() {
        if (token_ != Token::NUMBER) return INTEGER_EXPECTED;
        if (numberTooLarge_) return INTEGER_OUT_OF_RANGE;
        putOperand(number_);
        advance();
        return 0;
    }

    constexpr ItemEnd failed(std::uint16_t error) {
        fail(error);
        return ItemEnd::FAILED;
    }

    constexpr ItemEnd compileItem() {
        out_.push_back(0);  // the opcode byte, set once the operands are known
        switch (token_) {
        case Token::NUMBER: return compileCountedItem();
        case Token::PLUS:
        case Token::MINUS: return compileSignedScale();
        case Token::A: return compileDataDescriptor(EDIT_A, false);
        case Token::L: return compileDataDescriptor(EDIT_L, false);
        case Token::I: return compileDataDescriptor(EDIT_I, false);
        case Token::D: return compileDataDescriptor(EDIT_D, false);
        case Token::E: return compileDataDescriptor(EDIT_E, false);
        case Token::F: return compileDataDescriptor(EDIT_F, false);
        case Token::G: return compileDataDescriptor(EDIT_G, false);
        case Token::Z: return compileDataDescriptor(EDIT_Z, false);
        case Token::OPEN: return compileGroupOpen(false);
        case Token::CLOSE: return compileGroupClose();
        case Token::APOSTROPHE: return compileApostropheLiteral();
        case Token::SLASH: return compileSimple(SLASH);
        case Token::COLON: return compileSimple(COLON);
        case Token::NO_ADVANCE: return compileSimple(NO_ADVANCE);
        case Token::S: return compileSignControl();
        case Token::B: return compileBlankControl();
        case Token::T: return compileTab();
        case Token::X:
        case Token::H:
        case Token::P: return failed(INTEGER_BEFORE_HXP_EXPECTED);
        case Token::END_OF_TEXT: return failed(UNEXPECTED_END);
        case Token::N:
        case Token::R:
        case Token::POINT:
        case Token::COMMA:
        case Token::UNEXPECTED: break;
        }
        return failed(UNEXPECTED_CHARACTER);
    }

    // An item that starts with a number: a repeat count, the length of an H
    // literal, a scale factor or the n of nX.
    constexpr ItemEnd compileCountedItem() {
        if (numberTooLarge_) return failed(INTEGER_OUT_OF_RANGE);
        const std::int32_t count = number_;
        advance();
        if (count == 0 && token_ != Token::P) return failed(POSITIVE_INTEGER_EXPECTED);
        putOperand(count);
        switch (token_) {
        case Token::X:
            // nX is TRn: n is an ordinary operand, not a repeat field.
            setOpcode(TAB_RIGHT, false, 1);
            advance();
            return ItemEnd::NEXT;
        case Token::H: return compileHollerithLiteral(count);
        case Token::P:
            setOpcode(SCALE, true, 0);
            advance();
            return ItemEnd::NEXT;
        case Token::A: return compileDataDescriptor(EDIT_A, true);
        case Token::L: return compileDataDescriptor(EDIT_L, true);
        case Token::I: return compileDataDescriptor(EDIT_I, true);
        case Token::D: return compileDataDescriptor(EDIT_D, true);
        case Token::E: return compileDataDescriptor(EDIT_E, true);
        case Token::F: return compileDataDescriptor(EDIT_F, true);
        case Token::G: return compileDataDescriptor(EDIT_G, true);
        case Token::Z: return compileDataDescriptor(EDIT_Z, true);
        case Token::OPEN: return compileGroupOpen(true);
        default: return failed(REPEAT_ON_NONREPEATABLE);
        }
    }

    // +kP or -kP. The number is checked before its sign is applied, so -2147483648 is out of range.
    constexpr ItemEnd compileSignedScale() {
        const bool negative = token_ == Token::MINUS;
        advance();
        if (token_ != Token::NUMBER) return failed(INTEGER_EXPECTED);
        if (numberTooLarge_) return failed(INTEGER_OUT_OF_RANGE);
        const std::int32_t factor = negative ? -number_ : number_;
        advance();
        if (token_ != Token::P) return failed(POSITIVE_INTEGER_EXPECTED);
        putOperand(factor);
        setOpcode(SCALE, true, 0);
        advance();
        return ItemEnd::NEXT;
    }

    // The current token is the letter; a repeat count, if any, is already out.
    constexpr ItemEnd compileDataDescriptor(std::uint8_t code, bool repeat) {
        advance();
        int operands = 0;
        std::uint16_t error = 0;
        switch (code) {
        case EDIT_A:
        case EDIT_Z:
            if (token_ == Token::NUMBER) {
                error = takeNumber();
                operands = 1;
            }
            break;
        case EDIT_L:
            error = takeNumber();
            operands = 1;
            break;
        case EDIT_I: {
            const std::int32_t width = number_;
            error = takeNumber();
            operands = 1;
            if (error == 0 && token_ == Token::POINT) {
                advance();
                if (token_ == Token::NUMBER && !numberTooLarge_ && number_ > width) {
                    error = M_EXCEEDS_W;
                } else {
                    error = takeNumber();
                    operands = 2;
                }
            }
            break;
        }
        default:  // D, E, F, G
            error = takeNumber();
            if (error == 0 && token_ != Token::POINT) error = POINT_EXPECTED;
            if (error == 0) {
                advance();
                error = takeNumber();
                operands = 2;
            }
            if (error == 0 && (code == EDIT_E || code == EDIT_G) && token_ == Token::E) {
                advance();
                error = takeNumber();
                operands = 3;
            }
            break;
        }
        if (error != 0) return failed(error);
        setOpcode(code, repeat, operands);
        dataSeen_ = true;
        return ItemEnd::NEXT;
    }

    constexpr ItemEnd compileGroupOpen(bool repeat) {
        if (depth_ == MAX_GROUP_DEPTH) return failed(NESTING_LIMIT);
        ++depth_;
        if (depth_ == 1) {
            reversionPoint_ = opcodeAt_;
            dataSeen_ = false;
        }
        setOpcode(GROUP_OPEN, repeat, 0);
        advance();
        return ItemEnd::GROUP_OPENED;
    }

    constexpr ItemEnd compileGroupClose() {
        if (depth_ > 0) {
            --depth_;
            setOpcode(GROUP_CLOSE, false, 0);
            advance();
            return ItemEnd::NEXT;
        }
        // The outer parenthesis: the end code and the distance from its word
        // back to the reversion point (0: nothing to revert to). Whatever
        // follows in the text is ignored.
        setOpcode(FORMAT_END, false, 0);
        const std::size_t wordAt = out_.size();
        // TODO: the word holds distances up to 32,767 bytes; no text of the
        // program or of the user comes near that.
        putWord(dataSeen_ ? static_cast<std::uint16_t>(wordAt - reversionPoint_) : 0);
        return ItemEnd::FORMAT_CLOSED;
    }

    // nH: the n characters after the H, taken as they stand, blanks included.
    constexpr ItemEnd compileHollerithLiteral(std::int32_t length) {
        const auto count = static_cast<std::size_t>(length);
        if (text_.size() - cursor_ < count) return failed(UNEXPECTED_END);
        setOpcode(LITERAL, true, 0);
        for (std::size_t i = 0; i < count; ++i) {
            out_.push_back(static_cast<std::uint8_t>(text_[cursor_ + i]));
        }
        cursor_ += count;
        advance();
        return ItemEnd::NEXT;
    }

    // 'text': the length comes before the text, so the literal is measured
    // first and then copied, two apostrophes in a row giving one.
    constexpr ItemEnd compileApostropheLiteral() {
        std::size_t length = 0;
        std::size_t pos = cursor_;
        for (;;) {
            if (pos >= text_.size()) return failed(UNEXPECTED_END);
            if (text_[pos] == APOSTROPHE_CHAR) {
                if (pos + 1 >= text_.size() || text_[pos + 1] != APOSTROPHE_CHAR) break;
                ++pos;
            }
            ++pos;
            ++length;
        }
        const std::size_t closing = pos;
        setOpcode(LITERAL, true, 0);
        putOperand(static_cast<std::int32_t>(length));
        for (pos = cursor_; pos < closing; ++pos) {
            out_.push_back(static_cast<std::uint8_t>(text_[pos]));
            if (text_[pos] == APOSTROPHE_CHAR) ++pos;
        }
        cursor_ = closing + 1;
        advance();
        return ItemEnd::NEXT;
    }

    constexpr ItemEnd compileSimple(std::uint8_t code) {
        setOpcode(code, false, 0);
        advance();
        return ItemEnd::NEXT;
    }

    // S, SS or SP.
    constexpr ItemEnd compileSignControl() {
        advance();
        std::uint8_t code = SIGN_DEFAULT;
        if (token_ == Token::S) {
            advance();
        } else if (token_ == Token::P) {
            code = SIGN_PLUS;
            advance();
        }
        setOpcode(code, false, 0);
        return ItemEnd::NEXT;
    }

    // BN or BZ.
    constexpr ItemEnd compileBlankControl() {
        advance();
        if (token_ != Token::N && token_ != Token::Z) return failed(N_OR_Z_EXPECTED);
        setOpcode(token_ == Token::N ? BLANK_NULL : BLANK_ZERO, false, 0);
        advance();
        return ItemEnd::NEXT;
    }

    // Tn, TLn or TRn.
    constexpr ItemEnd compileTab() {
        advance();
        std::uint8_t code = TAB_TO;
        if (token_ == Token::L) {
            code = TAB_LEFT;
            advance();
        } else if (token_ == Token::R) {
            code = TAB_RIGHT;
            advance();
        }
        if (const std::uint16_t error = takeNumber(); error != 0) return failed(error);
        setOpcode(code, false, 1);
        return ItemEnd::NEXT;
    }

    std::string_view text_;
    std::vector<std::uint8_t>& out_;
    std::size_t cursor_ = 0;
    std::size_t opcodeAt_ = 0;
    Token token_ = Token::END_OF_TEXT;
    std::int32_t number_ = 0;
    bool numberTooLarge_ = false;
    int depth_ = 0;
    std::size_t reversionPoint_ = 0;
    bool dataSeen_ = false;
};

}  // namespace format_compiler

// Compiles format text into `out` (cleared first; its storage is reused, so a
// caller that compiles again and again allocates only while the program grows).
// Faults of the text never fail the compilation: the failing item's place gets
// a FORMAT_ERROR mark with the error number (980 to 991), and compilation ends
// there. Storage is sized to the compiled output.
constexpr void compileFormat(std::string_view text, std::vector<std::uint8_t>& out) {
    format_compiler::FormatCompiler(text, out).compile();
}

// The same, returning a new program.
constexpr std::vector<std::uint8_t> compileFormat(std::string_view text) {
    std::vector<std::uint8_t> program;
    // Most formats compile to fewer bytes than their text plus the end code;
    // numbers above 120 and long literals simply grow the program.
    program.reserve(text.size() + 3);
    compileFormat(text, program);
    return program;
}

}  // namespace peltovar
