// The dialog's answers for the whole run, and the unit plan.
#pragma once

#include <array>
#include <cstdint>

namespace peltovar {

// The most columns (categories) a job may have.
inline constexpr std::int32_t MAX_CATEGORIES = 20;

// Unit numbers of the run (CONSOLE_UNIT, the unit written *, is in recordio/record_io.h).
inline constexpr int ECHO_UNIT = 1;
inline constexpr int KEYBOARD_UNIT = 5;
inline constexpr int SCREEN_UNIT = 6;
inline constexpr int LISTING_UNIT = 7;
inline constexpr int DATA_UNIT = 9;
inline constexpr int RESULTS_UNIT = 10;

inline constexpr std::size_t TITLE_LENGTH = 80;
inline constexpr std::size_t FILE_NAME_LENGTH = 80;
inline constexpr std::size_t DATA_FORMAT_LENGTH = 40;

template <std::size_t N> std::array<char, N> blankText(const char* text) {
    std::array<char, N> out;
    out.fill(' ');
    for (std::size_t i = 0; i < N && text[i] != '\0'; ++i) out[i] = text[i];
    return out;
}

struct JobSettings {
    std::array<char, TITLE_LENGTH> title = blankText<TITLE_LENGTH>("");
    std::int32_t dataSource = 0;
    std::array<char, FILE_NAME_LENGTH> inputFileName =
        blankText<FILE_NAME_LENGTH>("NO INPUT FILE FOR FREQUENCIES");
    std::array<char, FILE_NAME_LENGTH> listingFileName = blankText<FILE_NAME_LENGTH>("");
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    std::int32_t distributionKind = 0;
    std::array<char, DATA_FORMAT_LENGTH> dataFormat = blankText<DATA_FORMAT_LENGTH>("");
    bool freeFormat = false;
};

}  // namespace peltovar
