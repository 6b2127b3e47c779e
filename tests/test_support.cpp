// Text and file helpers shared by every test.
#include "tests/test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace peltovar::testing {

// These helpers build the bytes a test expects and explain where the real ones differ. The record
// builders rest on padded and rightJustified and end their records with CR LF, apart from
// typedLines, which uses LF as typed input does. firstDifference finds the first unequal byte and
// shows both lines there through lineAt and visible. withoutPlace and maskDateLine take the
// varying parts out of an output before it is compared, and files are read and written in binary
// so that line ends stay as they are.
std::string visible(std::string_view bytes, bool breakLines) {
    std::string out;
    // The unsigned type matters: a line-drawing byte such as CD must count as 205 and print as
    // <CD>, not as a negative number.
    for (unsigned char c : bytes) {
        if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += breakLines ? "<LF>\n" : "<LF>";
        } else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(c));
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// At most this many bytes of a line are shown on either side of an offset.
constexpr std::size_t SHOWN_AROUND = 160;

// The line of `bytes` that holds `offset` (through its LF), cut to the bytes
// around the offset when it is long; "(end of the bytes)" past the end.
std::string lineAt(std::string_view bytes, std::size_t offset) {
    if (offset >= bytes.size()) return "(end of the bytes)";
    std::size_t start = 0;
    if (offset > 0) {
        // The search starts one byte before the offset, so a difference on an LF itself is shown
        // with the line which that LF ends. At offset 0 the subtraction would wrap round, hence
        // the test above.
        const std::size_t lf = bytes.rfind('\n', offset - 1);
        if (lf != std::string_view::npos) start = lf + 1;
    }
    std::size_t end = bytes.find('\n', offset);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    std::string shown;
    if (offset - start > SHOWN_AROUND) {
        start = offset - SHOWN_AROUND;
        shown = "...";
    }
    // In a 400-byte line with the difference at 200, bytes 40 to 359 are shown, with dots on both
    // sides.
    const bool cut = end - offset > SHOWN_AROUND;
    if (cut) end = offset + SHOWN_AROUND;
    shown += visible(bytes.substr(start, end - start), false);
    if (cut) shown += "...";
    return shown;
}

}  // namespace

// An empty result means that the two are equal. When one is the beginning of the other, the offset
// is the shorter one's length, and lineAt reports the end of the bytes for it.
std::string firstDifference(std::string_view expected, std::string_view actual) {
    if (expected == actual) return "";
    const auto mismatch =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    const auto offset = static_cast<std::size_t>(mismatch.first - expected.begin());
    const std::string_view before = expected.substr(0, offset);
    const std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::size_t lastLf = before.rfind('\n');
    const std::size_t column = lastLf == std::string_view::npos ? offset + 1 : offset - lastLf;
    std::string out = "first difference at offset ";
    out += std::to_string(offset);
    out += " (line ";
    out += std::to_string(line);
    out += ", column ";
    out += std::to_string(column);
    out += "; ";
    out += std::to_string(expected.size());
    out += " bytes expected, ";
    out += std::to_string(actual.size());
    out += " written)\n  expected: ";
    out += lineAt(expected, offset);
    out += "\n  actual:   ";
    out += lineAt(actual, offset);
    return out;
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// Text longer than the width is cut, because resize works both ways.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Unlike padded, this leaves text that is too long whole, so "1000" in a width of 3 stays "1000".
std::string rightJustified(std::string_view text, std::size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), ' ');
    out += text;
    return out;
}

// The last record gets its line end too; an empty record gives a bare CR LF, and an empty list
// gives no bytes.
std::string fileBytes(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
        out += r;
        out += CRLF;
    }
    return out;
}

std::string typedLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

std::string textRecord(std::string_view text, std::size_t width) {
    std::string out = padded(std::string(text.substr(0, width)), width);
    out += CRLF;
    return out;
}

// Each value takes 12 columns, six to a line: seven values give a line of 72 characters and one of
// 12. The line end goes in before the seventh value, not after the sixth, so exactly six values do
// not leave an empty line.
std::string integerRecord(const std::vector<long long>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && i % 6 == 0) out += CRLF;
        out += ' ';
        out += rightJustified(std::to_string(values[i]), 11);
    }
    out += CRLF;
    return out;
}

// Reports whose head holds ": READ(" lose the line after their message if it starts with "- ". So
// the head, "- message" and "- place" become the head and "- message"; other reports stay as they
// are. Text is erased behind the point found, so the search can go on from there.
std::string withoutPlace(std::string bytes) {
    const std::string start = "\r\nrun-time error ";
    for (std::size_t at = bytes.find(start); at != std::string::npos; at = bytes.find(start, at + 1)) {
        const std::size_t head = bytes.find("\r\n", at + 2);
        if (head == std::string::npos) break;
        if (std::string_view(bytes).substr(at, head - at).find(": READ(") == std::string_view::npos)
            continue;
        const std::size_t message = bytes.find("\r\n", head + 2);
        if (message == std::string::npos) break;
        // This can equal the size when the message ends the text; compare accepts that position
        // and finds no match.
        const std::size_t place = message + 2;
        const std::size_t placeEnd = bytes.find("\r\n", place);
        if (bytes.compare(place, 2, "- ") == 0 && placeEnd != std::string::npos)
            bytes.erase(place, placeEnd + 2 - place);
    }
    return bytes;
}

std::string smallExpectedWarning(int row) {
    return "peltovar: warning: row " + std::to_string(row) +
           " has expected frequencies below 5: its chi-square p-value may be inaccurate (see "
           "--simulate)" + CRLF;
}

// The leading line end is part of the report, and withoutPlace looks for it to find where a report
// starts.
std::string report(std::string_view head, std::string_view message) {
    std::string out = CRLF;
    out += "run-time error ";
    out += head;
    out += CRLF;
    out += "- ";
    out += message;
    out += CRLF;
    return out;
}

// Digits of the first line that matches the layout become #, which keeps the length. Blanks before
// the date are skipped, so the same code serves the listing and the console, where one blank fewer
// is shown. Text without such a line comes back unchanged.
std::string maskDateLine(std::string bytes) {
    // The closing CR makes the layout cover the rest of the line, so a line with more text after
    // the time does not match.
    static const std::string layout = "Date: ##-##-#### ; Time: ##:##:##\r";
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t at = start;
        while (at < bytes.size() && bytes[at] == ' ') ++at;
        bool match = at + layout.size() <= bytes.size();
        for (std::size_t i = 0; match && i < layout.size(); ++i) {
            const char c = bytes[at + i];
            match = layout[i] == '#' ? (c >= '0' && c <= '9') : c == layout[i];
        }
        if (match) {
            for (std::size_t i = 0; i < layout.size(); ++i)
                if (layout[i] == '#') bytes[at + i] = '#';
            return bytes;
        }
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return bytes;
}

// No value means that the file could not be opened; an empty file gives an empty string.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A missing file becomes visible text, so a comparison fails with the file's name in its message.
std::string fileText(const std::filesystem::path& path) {
    std::optional<std::string> bytes = readFile(path);
    if (bytes) return *bytes;
    std::string missing = "<no file ";
    missing += path.filename().string();
    missing += ">";
    return missing;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed opening leaves the stream in error and the write does nothing, so this one test
    // catches both.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        // On the last field comma is npos, and the huge length is cut to the end of the line. So
        // "a,,b" gives three fields, the middle one empty, and an empty line gives one empty
        // field.
        fields.push_back(line.substr(at, comma - at));
        if (comma == std::string::npos) return fields;
        at = comma + 1;
    }
}

// A record cut by the limit is dropped whole, even if just its LF is missing: "ab\r\ncd\r\n" with
// a limit of 7 gives "ab\r\n".
std::string wholeRecordsWithin(std::string_view bytes, std::size_t limit) {
    const std::string_view start = bytes.substr(0, limit);
    const std::size_t end = start.rfind("\r\n");
    return end == std::string_view::npos ? "" : std::string(start.substr(0, end + 2));
}

}  // namespace peltovar::testing
