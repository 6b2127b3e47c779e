// Tests of the run-time format compiler: byte code, reversion words, error marks, storage.
#include "recordio/format_compiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace peltovar;

namespace {

// A program as hexadecimal bytes separated by blanks ("48 03 1E 03 00").
std::string hex(const std::vector<std::uint8_t>& program) {
    std::string text;
    for (std::uint8_t byte : program) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        if (!text.empty()) text += ' ';
        text += digits;
    }
    return text;
}

std::string compiledHex(const std::string& text) { return hex(compileFormat(text)); }

// The dialog's answer: the text followed by blanks up to 40 characters.
std::string answer(const std::string& text) {
    std::string padded = text;
    if (padded.size() < 40) padded.append(40 - padded.size(), ' ');
    return padded;
}

// The error mark: code 31 and the error number, low byte first.
std::string mark(int error) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "1F %02X %02X", error & 0xFF, error >> 8);
    return digits;
}

// What a faulty text compiles to: the items before the failing one, then its mark.
std::string markedAfter(const std::string& itemsBefore, int error) {
    return itemsBefore.empty() ? mark(error) : itemsBefore + " " + mark(error);
}

struct Encoding {
    std::string text;
    std::string expected;
};

struct Fault {
    std::string text;
    std::string itemsBefore;  // hex of the items compiled before the failing one
    int error;
};

void expectEncodings(const std::vector<Encoding>& cases) {
    for (const Encoding& c : cases) {
        EXPECT_EQ(compiledHex(c.text), c.expected) << "text [" << c.text << "]";
    }
}

void expectFaults(const std::vector<Fault>& cases) {
    for (const Fault& c : cases) {
        EXPECT_EQ(compiledHex(c.text), markedAfter(c.itemsBefore, c.error))
            << "text [" << c.text << "]";
    }
}

}  // namespace

TEST(FormatCompiler, ReportFormatEncodings) {
    expectEncodings({
        {"(' ')", "22 01 20 1E 00 00"},
        {"(I3)", "48 03 1E 03 00"},
        {"(F8.2)", "8B 08 02 1E 04 00"},
        {"(100F10.3)", "AB 64 0A 03 1E 05 00"},
        // The results-file format: the word 13 leads back to its first byte. Blanks
        // join digits, so a comma keeps the 2 of F8.2 apart from the count 100.
        {"(' ' I3 F8.2, 100F10.3)", "22 01 20 48 03 8B 08 02 AB 64 0A 03 1E 0D 00"},
        {"(84('\xCD'))", "2E 54 22 01 CD 1A 1E 00 00"},
        {"(' ' 84('\xCD'))", "22 01 20 2E 54 22 01 CD 1A 1E 00 00"},
        {"(2I5)", "68 02 05 1E 04 00"},
        {"(TR15)", "5D 0F 1E 00 00"},
        {"(15X)", "5D 0F 1E 00 00"},
        {"(A)", "06 1E 02 00"},
        // The frequency line: the word 9 leads back to the GROUP_OPEN of ( TR32 6I7 / ).
        {"(/ ' FREQ.  ' I3 ' \xB3 ' ' X2 = ' F8.2 A ' \xB3 ' 6I7 / ( TR32, 6I7 / ))",
         "12 22 08 20 46 52 45 51 2E 20 20 48 03 22 03 20 B3 20 22 06 20 58 32 20 3D 20 "
         "8B 08 02 06 22 03 20 B3 20 68 06 07 12 0E 5D 20 68 06 07 12 1A 1E 09 00"},
    });
}

TEST(FormatCompiler, DescriptorsCarryOnlyTheOperandsWritten) {
    expectEncodings({
        {"(A,A5,2A,2A8)", "06 46 05 26 02 66 02 08 1E 09 00"},
        {"(L1,3L2)", "47 01 67 03 02 1E 06 00"},
        {"(I3,I3.2,2I3.2)", "48 03 88 03 02 A8 02 03 02 1E 0A 00"},
        {"(D10.3,F8.2,3F8.2)", "89 0A 03 8B 08 02 AB 03 08 02 1E 0B 00"},
        {"(E8.2,E8.2E3,2E9.3E4)", "8A 08 02 CA 08 02 03 EA 02 09 03 04 1E 0D 00"},
        {"(G9.2,G9.2E4)", "8C 09 02 CC 09 02 04 1E 08 00"},
        {"(Z,Z4,2Z8)", "0D 4D 04 6D 02 08 1E 07 00"},
        {"(I0,A0)", "48 00 46 00 1E 05 00"},
        {"(I5.5,I0.0)", "88 05 05 88 00 00 1E 07 00"},
        // The E of an exponent field is only taken after E and G.
        {"(F8.2E3.1)", "8B 08 02 8A 03 01 1E 07 00"},
    });
}

TEST(FormatCompiler, ControlInstructions) {
    expectEncodings({
        {"(/,:,$,\\)", "12 13 19 19 1E 00 00"},
        {"(S,SS,SP)", "16 16 15 1E 00 00"},
        {"(BN,BZ)", "17 18 1E 00 00"},
        {"(T5,TL3,TR2,7X)", "5B 05 5C 03 5D 02 5D 07 1E 00 00"},
        {"(T0,TR0)", "5B 00 5D 00 1E 00 00"},
        {"(2P,0P,+3P,-2P,-0P)", "23 02 23 00 23 03 23 FE 23 00 1E 00 00"},
        // A scale factor needs no comma before the descriptor it scales.
        {"(1PE12.4,-1P2F8.2)", "23 01 8A 0C 04 23 FF AB 02 08 02 1E 0C 00"},
        {"(3(I2),2(/))", "2E 03 48 02 1A 2E 02 12 1A 1E 00 00"},
        // S looks ahead one token only: a number after it starts the next item.
        {"(S 2P)", "16 23 02 1E 00 00"},
        {"(I3,())", "48 03 0E 1A 1E 00 00"},
        {"()", "1E 00 00"},
    });
}

TEST(FormatCompiler, OperandsBeyond120TakeTheEscapeForm) {
    expectEncodings({
        {"(I120)", "48 78 1E 03 00"},
        {"(I121)", "48 7F 79 00 00 00 1E 07 00"},
        {"(-120P)", "23 88 1E 00 00"},
        {"(-121P)", "23 7F 87 FF FF FF 1E 00 00"},
        {"(2147483647I1)", "68 7F FF FF FF 7F 01 1E 08 00"},
        {"(-2147483647P)", "23 7F 01 00 00 80 1E 00 00"},
        {"(TL200,126X)", "5C 7F C8 00 00 00 5D 7F 7E 00 00 00 1E 00 00"},
        {"(I121.121)", "88 7F 79 00 00 00 7F 79 00 00 00 1E 0C 00"},
        {"(200(A))", "2E 7F C8 00 00 00 06 1A 1E 09 00"},
    });
}

TEST(FormatCompiler, LiteralText) {
    expectEncodings({
        {"('it''s')", "22 04 69 74 27 73 1E 00 00"},
        {"('''')", "22 01 27 1E 00 00"},
        {"('')", "22 00 1E 00 00"},
        {"(' a  B ')", "22 06 20 61 20 20 42 20 1E 00 00"},
        {"('x'I3)", "22 01 78 48 03 1E 06 00"},
        // nH takes its n characters as they stand: blanks, apostrophes, parentheses.
        {"(3H a ,I1)", "22 03 20 61 20 48 01 1E 08 00"},
        {"(3Ha'b)", "22 03 61 27 62 1E 00 00"},
        {"(2H))I1)", "22 02 29 29 48 01 1E 07 00"},
        {"(1 2H123456789012)", "22 0C 31 32 33 34 35 36 37 38 39 30 31 32 1E 00 00"},
        // Code page 437 bytes inside literals are copied unchanged.
        {"('\xC4\xB3\xCD')", "22 03 C4 B3 CD 1E 00 00"},
    });
}

TEST(FormatCompiler, LongLiteralsTakeTheEscapeLength) {
    const std::string rule(130, '\xCD');
    std::vector<std::uint8_t> expected = {0x22, 0x7F, 0x82, 0x00, 0x00, 0x00};
    expected.insert(expected.end(), rule.begin(), rule.end());
    const std::vector<std::uint8_t> end = {0x1E, 0x00, 0x00};
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(hex(compileFormat("('" + rule + "')")), hex(expected));
    EXPECT_EQ(hex(compileFormat("(130H" + rule + ")")), hex(expected));

    // 84 bytes still fit the short length.
    const std::string line(84, '\xC4');
    std::vector<std::uint8_t> shortForm = {0x22, 0x54};
    shortForm.insert(shortForm.end(), line.begin(), line.end());
    shortForm.insert(shortForm.end(), end.begin(), end.end());
    EXPECT_EQ(hex(compileFormat("('" + line + "')")), hex(shortForm));
}

TEST(FormatCompiler, BlanksCaseCommasAndTrailingText) {
    expectEncodings({
        {answer("(I3, I 4)"), "48 03 48 04 1E 05 00"},
        // Digits separated only by blanks form one number.
        {answer("(I2 3I4)"), "48 17 48 04 1E 05 00"},
        {answer("(1 0 0 F 1 0 . 3)"), "AB 64 0A 03 1E 05 00"},
        // Subtle: a blank does not end a number, so F8.2 100F10.3 reads as F8.2100, F10.3.
        {"(F8.2 100F10.3)", "8B 08 7F 34 08 00 00 8B 0A 03 1E 0B 00"},
        {"(I3I4)", "48 03 48 04 1E 05 00"},
        {"(i3,f8.2,e9.2e3,tr5,tl2,t1,bn,bz,sp,ss,3x,2p,a,l1,z,d9.1,g8.1)",
         "48 03 8B 08 02 CA 09 02 03 5D 05 5C 02 5B 01 17 18 15 16 5D 03 23 02 06 "
         "47 01 0D 89 09 01 8C 08 01 1E 22 00"},
        {"(S P,T R 5,B Z)", "15 5D 05 18 1E 00 00"},
        // A comma just before a closing parenthesis is allowed.
        {"(I3,)", "48 03 1E 03 00"},
        {"((I3,),I4)", "0E 48 03 1A 48 04 1E 07 00"},
        {"   (I3)", "48 03 1E 03 00"},
        {"(I3)garbage((('", "48 03 1E 03 00"},
        {"(I3))", "48 03 1E 03 00"},
        {"(00000000000000001I3)", "68 01 03 1E 04 00"},
        {"(I000000000000000002147483647)", "48 7F FF FF FF 7F 1E 07 00"},
    });
}

TEST(FormatCompiler, ReversionWord) {
    expectEncodings({
        // No group: back to the first byte, if a data descriptor was seen.
        {"(I5)", "48 05 1E 03 00"},
        {"('x',I5,'y')", "22 01 78 48 05 22 01 79 1E 09 00"},
        {"('x',/)", "22 01 78 12 1E 00 00"},
        // The last group opened at the outer level, provided data follows it.
        {"(I5,(2X))", "48 05 0E 5D 02 1A 1E 00 00"},
        {"((2X),I5)", "0E 5D 02 1A 48 05 1E 07 00"},
        {"(I3,(2X),I5)", "48 03 0E 5D 02 1A 48 05 1E 07 00"},
        {"(I3,(I4),(2X))", "48 03 0E 48 04 1A 0E 5D 02 1A 1E 00 00"},
        // Groups opened deeper inside do not move the reversion point.
        {"(I1,2(I2,(I3)),/)", "48 01 2E 02 48 02 0E 48 03 1A 1A 12 1E 0B 00"},
        {"(((I3)))", "0E 0E 48 03 1A 1A 1E 07 00"},
    });
}

// The texts as typed in the dialog, each padded to 40 characters.
TEST(FormatCompiler, DialogAnswerOutcomes) {
    expectEncodings({
        {answer("(20I4)"), "68 14 04 1E 04 00"},
        {answer("(5X,10I3)"), "5D 05 68 0A 03 1E 06 00"},
        {answer("(I3,T1,I3)"), "48 03 5B 01 48 03 1E 07 00"},
        {answer("(10I4/10I4)"), "68 0A 04 12 68 0A 04 1E 08 00"},
        {answer("(10(I3,1X))"), "2E 0A 48 03 5D 01 1A 1E 08 00"},
        {answer("(3I4)"), "68 03 04 1E 04 00"},
        {answer("(I3,(2X))"), "48 03 0E 5D 02 1A 1E 00 00"},
        {answer("(I3, I 4)"), "48 03 48 04 1E 05 00"},
        {answer("(I2 3I4)"), "48 17 48 04 1E 05 00"},
        {answer("(F8.2)"), "8B 08 02 1E 04 00"},
        {answer("(I5,'x')"), "48 05 22 01 78 1E 06 00"},
        {answer("(I0)"), "48 00 1E 03 00"},
        {answer("(5I4,\\)"), "68 05 04 19 1E 05 00"},
    });
    expectFaults({
        {answer("(X)"), "", 984},
        {answer("(0I3)"), "", 982},
        {answer("(I3.5)"), "", 990},
        {answer("(F8)"), "", 987},
        {answer("(2/)"), "", 983},
        {answer("(I3,3)"), "48 03", 983},
        {answer("(I3,,I4)"), "48 03", 989},
        {answer("(I3"), "48 03", 988},
        {answer("(3I4"), "68 03 04", 988},
        {answer("(BY)"), "", 985},
        {answer("(5I3,Q)"), "68 05 03", 989},
        {answer("(3I3,Q)"), "68 03 03", 989},
        {answer(std::string(18, '(')), std::string("0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0E 0E"),
         986},
        {answer("(I99999999999)"), "", 991},
    });
}

TEST(FormatCompiler, ErrorMarksReplaceTheFailingItem) {
    expectFaults({
        // 980: a number missing where one is required; a sign without a number.
        {"(L)", "", 980},
        {"(I3,I)", "48 03", 980},
        {"(I3.)", "", 980},
        {"(I3.,I4)", "", 980},
        {"(F.2)", "", 980},
        {"(F8.)", "", 980},
        {"(I1,E8.2E)", "48 01", 980},
        {"(G8.2E,I1)", "", 980},
        {"(T)", "", 980},
        {"(TL)", "", 980},
        {"(I1,TR,I2)", "48 01", 980},
        {"(TX)", "", 980},
        {"(+)", "", 980},
        {"(-P)", "", 980},
        {"(I1,-I2)", "48 01", 980},
        // 981: no opening parenthesis.
        {"I3)", "", 981},
        {"", "", 981},
        {answer(""), "", 981},
        // 982: a zero count before anything but P; a signed number without P.
        {"(0X)", "", 982},
        {"(0H)", "", 982},
        {"(0(I3))", "", 982},
        {"(0)", "", 982},
        {"(I1,0", "48 01", 982},
        {"(-3I4)", "", 982},
        {"(I1,+2)", "48 01", 982},
        // 983: a count before something that cannot be repeated.
        {"(2'x')", "", 983},
        {"(2:)", "", 983},
        {"(2,I3)", "", 983},
        {"(2.)", "", 983},
        {"(2S)", "", 983},
        {"(2BN)", "", 983},
        {"(2T5)", "", 983},
        {"(I1,2))", "48 01", 983},
        {"(2\\)", "", 983},
        {"(2$)", "", 983},
        {"(2Q)", "", 983},
        {"(2-3P)", "", 983},
        {"(I1,2", "48 01", 983},
        // 984: X, H or P without a number.
        {"(H)", "", 984},
        {"(I1,P)", "48 01", 984},
        {"(SSP)", "16", 984},
        // 985: B followed by neither N nor Z.
        {"(B)", "", 985},
        {"(I2,B,N)", "48 02", 985},
        // 987: D, E, F, G without their point.
        {"(D8)", "", 987},
        {"(I1,E8,I2)", "48 01", 987},
        {"(G8E2)", "", 987},
        // 988: the text ends before the outer group closes or inside a literal.
        {"(", "", 988},
        {"((I3)", "0E 48 03 1A", 988},
        {"(I3,'abc", "48 03", 988},
        {"(I3,'abc''", "48 03", 988},
        {"(5HAB)", "", 988},
        {"(I1,4HABC", "48 01", 988},
        {"(I1,", "48 01", 988},
        // 989: a token that cannot start an item.
        {"(,I3)", "", 989},
        {"((,I3))", "0E", 989},
        {"(I3,(I4),,I5)", "48 03 0E 48 04 1A", 989},
        {"(N)", "", 989},
        {"(R)", "", 989},
        {"(.)", "", 989},
        {"(I3 Q)", "48 03", 989},
        {"(I3\t)", "48 03", 989},
        {"(I3\xCD)", "48 03", 989},
        {"(E8.2E9.3)", "CA 08 02 09", 989},
        // 990: m greater than w.
        {"(I0.1)", "", 990},
        {"(2I3,2I4.5)", "68 02 03", 990},
    });
}

TEST(FormatCompiler, NumbersAboveTheLargestIntegerFailTheirOwnItem) {
    expectFaults({
        {"(I2147483648)", "", 991},
        {"(I000000000000000002147483648)", "", 991},
        {"(I99999999999999999999999999999)", "", 991},
        // A repeat count out of range fails the item it would repeat.
        {"(I3,99999999999I4)", "48 03", 991},
        {"(I3,99999999999(I4))", "48 03", 991},
        {"(99999999999X)", "", 991},
        {"(I3.99999999999)", "", 991},
        {"(F8.99999999999)", "", 991},
        {"(E8.2E99999999999)", "", 991},
        {"(TR99999999999)", "", 991},
        {"(-2147483648P)", "", 991},
        // Blanks join digits: the I takes the whole run as its width.
        {"(I3 99999999999)", "", 991},
        // A number that the previous item looked ahead at belongs to the next item.
        {"(S 99999999999X)", "16", 991},
        {"(A,99999999999A)", "06", 991},
    });
}

TEST(FormatCompiler, GroupsNestSixteenDeep) {
    const std::string sixteen = std::string(17, '(') + "I1" + std::string(17, ')');
    std::string expected;
    for (int i = 0; i < 16; ++i) expected += "0E ";
    expected += "48 01";
    for (int i = 0; i < 16; ++i) expected += " 1A";
    expected += " 1E 23 00";  // word at offset 35, back to the group at offset 0
    EXPECT_EQ(compiledHex(sixteen), expected);

    const std::string seventeen = std::string(18, '(') + "I1" + std::string(18, ')');
    std::string marked;
    for (int i = 0; i < 16; ++i) marked += "0E ";
    EXPECT_EQ(compiledHex(seventeen), marked + mark(986));

    // Depth counts open groups only: closed ones give their level back.
    std::string wide = "(";
    for (int i = 0; i < 20; ++i) wide += std::string(16, '(') + std::string(16, ')');
    wide += ")";
    const std::vector<std::uint8_t> program = compileFormat(wide);
    ASSERT_EQ(program.size(), 20u * 32u + 3u);
    EXPECT_EQ(program[program.size() - 3], FORMAT_END);
}

TEST(FormatCompiler, ProgramGrowsToItsWholeOutput) {
    EXPECT_EQ(compiledHex("(I200,I300,I400,I500,I600)"),
              "48 7F C8 00 00 00 48 7F 2C 01 00 00 48 7F 90 01 00 00 "
              "48 7F F4 01 00 00 48 7F 58 02 00 00 1E 1F 00");

    // Forty characters that compile to 47 bytes, more than text length + 1/50 + 3.
    const std::string text = "(I999,I999,I999,I999,I999,I999,I999,I99)";
    ASSERT_EQ(text.size(), 40u);
    const std::vector<std::uint8_t> program = compileFormat(text);
    ASSERT_EQ(program.size(), 47u);
    EXPECT_EQ(program[program.size() - 3], FORMAT_END);
    EXPECT_EQ(program[program.size() - 2], 45);
}

TEST(FormatCompiler, RecompilingReusesTheStorage) {
    const std::string text = answer("(2(I200,'\xCD'),I3.2,T5,99X)");
    std::vector<std::uint8_t> program;
    compileFormat(text, program);
    const std::vector<std::uint8_t> first = program;
    const std::uint8_t* storage = program.data();
    const std::size_t capacity = program.capacity();
    for (int row = 0; row < 3; ++row) {
        compileFormat(text, program);
        EXPECT_EQ(program, first);
        EXPECT_EQ(program.data(), storage);
        EXPECT_EQ(program.capacity(), capacity);
    }

    // A shorter program, and a faulty one, go into the same storage, replacing what was there.
    compileFormat("(I3)", program);
    EXPECT_EQ(hex(program), "48 03 1E 03 00");
    compileFormat("(I3,,I4)", program);
    EXPECT_EQ(hex(program), markedAfter("48 03", 989));
    EXPECT_EQ(program.data(), storage);

    EXPECT_EQ(compileFormat(text), first);
}
