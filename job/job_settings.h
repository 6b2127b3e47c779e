// The job's settings: the dialog's answers for the whole run, the most
// columns a job may have and the sizes of the answers' texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace peltovar {

// The most columns (categories) a job may have.
inline constexpr std::int32_t MAX_CATEGORIES = 20;

inline constexpr std::size_t TITLE_LENGTH = 80;
inline constexpr std::size_t FILE_NAME_LENGTH = 80;
inline constexpr std::size_t DATA_FORMAT_LENGTH = 40;

// `text` in a field of N characters, blank-padded on the right (and cut at N).
template <std::size_t N> std::array<char, N> blankText(const char* text) {
    std::array<char, N> out;
    out.fill(' ');
    for (std::size_t i = 0; i < N && text[i] != '\0'; ++i) out[i] = text[i];
    return out;
}

// One record for the whole run, owned by the run sequence: the dialog fills
// it, every later step only reads it.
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
