// Text and file helpers shared by every test: visible bytes and the first
// difference of two byte strings, blanks and padding, the records of disk
// files and of the echo file, the report of a run-time error, and files read
// and written whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace peltovar::testing {

inline const std::string CRLF = "\r\n";

// Bytes with CR, LF and bytes outside 32..126 made visible ("<CR>", "<LF>",
// "<CD>"); with breakLines a real line break follows each "<LF>".
std::string visible(std::string_view bytes, bool breakLines = true);

// "" when equal; else the first differing offset with its line and column,
// and the line that holds it in both, made visible.
std::string firstDifference(std::string_view expected, std::string_view actual);

// `count` copies of `piece` (a code page 437 byte, for rules).
std::string repeated(std::string_view piece, std::size_t count);

inline std::string blanks(std::size_t count) { return std::string(count, ' '); }

// Cut or padded with blanks on the right to exactly `width` characters.
std::string padded(std::string text, std::size_t width);

// Right-justified in `width` columns (a longer text is left as it is).
std::string rightJustified(std::string_view text, std::size_t width);

// A disk file's bytes: every character, CR LF after each record.
std::string fileBytes(const std::vector<std::string>& records);

// Lines typed at the keyboard, each ended by LF.
std::string typedLines(const std::vector<std::string>& lines);

// Records of the echo file: a text answer cut or padded to its field and CR
// LF; integers right-justified in 11 columns after one blank each, six to a
// record.
std::string textRecord(std::string_view text, std::size_t width = 80);
std::string integerRecord(const std::vector<long long>& values);
// The comma-separated fields of a line, as they stand (no quotes undone).
std::vector<std::string> fieldsOf(const std::string& line);

// The report of a run-time error on standard error, for a head such as
// "F6416: OPEN(data.txt)".
std::string report(std::string_view head, std::string_view message);

// The warning at the normal end of a run whose row `row` alone has a p-value
// and an expected frequency below 5, CR LF ended.
std::string smallExpectedWarning(int row);
// `bytes` without the line of each READ error report that says where in the
// input the error was met (the line after the message), for the tests that
// look at the reports' first two lines only.
std::string withoutPlace(std::string bytes);

// The listing's date and time line with its digits replaced by '#': the first
// line that holds, after its leading blanks, Date: dd-mm-yyyy ; Time: hh:mm:ss
// and then CR. Other bytes are left as they are.
std::string maskDateLine(std::string bytes);

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// A file's bytes, or "<no file NAME>" when it cannot be read (which no
// expected bytes equal).
std::string fileText(const std::filesystem::path& path);
// The whole records (each ending in CR LF) at the start of the first
// `limit` bytes of `bytes`: what a file cut back after a failed write holds.
std::string wholeRecordsWithin(std::string_view bytes, std::size_t limit);

// Writes the bytes as the whole file (created or rewritten); throws on failure.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace peltovar::testing

// Compares byte strings; a difference is shown at its first offset.
#define EXPECT_BYTES(expected, actual)                                                       \
    EXPECT_TRUE((expected) == (actual))                                                      \
        << ::peltovar::testing::firstDifference((expected), (actual))
