// The built-in formats: a format outside the list, each one its text compiled,
// and the encodings the record I/O engine relies on (a text that
// does not compile stops the build).
#include "report/formats.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recordio/format_compiler.h"

using namespace peltovar;

namespace {

TEST(ReportFormats, AFormatOutsideTheListIsABrokenInvariant) {
    EXPECT_DEATH(builtInFormat(BuiltInFormat::COUNT), "broken invariant: a built-in format is");
    EXPECT_DEATH(builtInFormatText(static_cast<BuiltInFormat>(200)), "broken invariant");
}

// Copies the program into a vector, so that EXPECT_EQ compares the bytes themselves and prints
// them when they differ.
std::vector<std::uint8_t> bytesOf(FormatProgram program) {
    return std::vector<std::uint8_t>(program.begin(), program.end());
}

TEST(ReportFormats, EachIsItsTextCompiled) {
    // Every format's bytes are its own, cut from the storage they all share,
    // as compiling its text now gives them.
    for (std::size_t i = 0; i < BUILT_IN_FORMAT_COUNT; ++i) {
        const auto which = static_cast<BuiltInFormat>(i);
        SCOPED_TRACE(std::string(builtInFormatName(which)));
        EXPECT_EQ(bytesOf(builtInFormat(which)), compileFormat(builtInFormatText(which)));
    }
}

TEST(ReportFormats, ResultsRecordEncoding) {
    // ' ' I3 F8.2 100F10.3; the end word 13 leads back to the first byte.
    const std::vector<std::uint8_t> expected = {0x22, 0x01, 0x20, 0x48, 0x03, 0x8B, 0x08, 0x02,
                                                0xAB, 0x64, 0x0A, 0x03, 0x1E, 0x0D, 0x00};
    EXPECT_EQ(bytesOf(builtInFormat(BuiltInFormat::RESULTS_RECORD)), expected);
}

TEST(ReportFormats, RuleGroupEncoding) {
    // ' ' 84('═') of the block heading's last record: ... 22 01 20, 2E 54 22 01 CD 1A, end.
    const std::vector<std::uint8_t> program = bytesOf(builtInFormat(BuiltInFormat::BLOCK_HEADING));
    // 2E opens the group with its count 0x54, which is 84; 22 01 CD is the one-character text, and
    // 1A closes the group.
    const std::vector<std::uint8_t> tail = {0x22, 0x01, 0x20, 0x2E, 0x54, 0x22,
                                            0x01, 0xCD, 0x1A, 0x1E, 0x00, 0x00};
    // Must hold before the subtraction below, since an iterator before the start of the vector is
    // undefined.
    ASSERT_GE(program.size(), tail.size());
    EXPECT_EQ(std::vector<std::uint8_t>(program.end() - static_cast<long>(tail.size()), program.end()),
              tail);
}

TEST(ReportFormats, ReversionOfTheBlocksLeadsToTheirLastGroup) {
    // (TR32 6I7 /) is 0E 5D 20 68 06 07 12 1A; the end word 9 leads back to its 0E.
    const std::vector<std::uint8_t> program = bytesOf(builtInFormat(BuiltInFormat::FREQUENCY_BLOCK));
    // 5D 20 is TR32, 68 06 07 is 6I7 and 12 is the slash. The end word stands nine bytes after the
    // 0E, so 9 leads to the start of this group and not to that of the whole format.
    const std::vector<std::uint8_t> tail = {0x0E, 0x5D, 0x20, 0x68, 0x06, 0x07,
                                            0x12, 0x1A, 0x1E, 0x09, 0x00};
    ASSERT_GE(program.size(), tail.size());
    EXPECT_EQ(std::vector<std::uint8_t>(program.end() - static_cast<long>(tail.size()), program.end()),
              tail);
}

}  // namespace
