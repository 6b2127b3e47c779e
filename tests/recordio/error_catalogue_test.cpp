// The catalogue of run-time error messages.
#include "recordio/error_catalogue.h"

#include <gtest/gtest.h>

#include <string>

using namespace peltovar;

// Pins exact message wording, looked up by full number: format mark 984 is 6984 here.
TEST(ErrorCatalogue, MessagesAsReported) {
    EXPECT_EQ(errorMessage(6416), "file not found");
    EXPECT_EQ(errorMessage(6501), "end of file encountered");
    EXPECT_EQ(errorMessage(6984), "integer expected preceding H, X, or P edit descriptor");
    // An unlisted number yields empty text.
    EXPECT_EQ(errorMessage(1234), "");
}

// Control characters are shown as \xNN; every other byte, backslashes,
// quotes and bytes of 128 and above included, is kept.
TEST(ErrorCatalogue, NamesShowTheirControlCharactersEscaped) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {"", ""},
        {"table7.dat", "table7.dat"},
        {"C:\\DATA\\\"x\".dat", "C:\\DATA\\\"x\".dat"},
        {"\x1b[2J\x07", "\\x1B[2J\\x07"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\x1f\x7f", "\\x09\\x1F\\x7F"},
        {"caf\xc3\xa9 \xcd", "caf\xc3\xa9 \xcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, escapeControlCharacters(c.name)) << c.shown;
}

// The report made without allocating reads as every run-time error report does.
TEST(ErrorCatalogue, TheMemoryReportIsTheUsualReport) {
    EXPECT_EQ(MEMORY_EXHAUSTED_REPORT,
              "\r\nrun-time error F6700: OPEN(CON)\r\n- " + std::string(errorMessage(6700)) + "\r\n");
}
