// The catalogue of run-time error messages, and the errors of failed writes.
#include "recordio/error_catalogue.h"

#include <cerrno>

namespace peltovar {

// The result is meant for reading, not for decoding back: a backslash already in the text is kept
// single, so a newline byte and the four typed characters \x0A come out alike.
std::string escapeControlCharacters(std::string_view text) {
    std::string shown;
    // Enough when nothing needs escaping; each escaped byte takes four characters instead of one,
    // and the string then grows by itself.
    shown.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative: it would pass for a control
        // character below, and its shifted value would index before HEX.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        constexpr char HEX[] = "0123456789ABCDEF";
        // Always two digits, high half first: byte 0x1B gives 1 and 11, shown as \x1B.
        shown += "\\x";
        shown += HEX[byte >> 4];
        shown += HEX[byte & 0xF];
    }
    return shown;
}

// The views point at string literals, so they stay valid for the whole run and a lookup allocates
// nothing. The labels repeat the values of RunTimeErrorNumber as plain numbers, so a change there
// must be made here too.
std::string_view errorMessage(int number) {
    switch (number) {
    case 6100: return "INTEGER overflow on input";
    case 6101: return "invalid INTEGER";
    case 6102: return "REAL indefinite ( uninitialized or previous error )";
    case 6103: return "invalid REAL";
    case 6104: return "REAL math overflow";
    case 6201: return "list-directed I/O not consistent with OPEN options";
    case 6205: return "A edit descriptor expected for CHARACTER";
    case 6206: return "E, F, D or G edit descriptor expected for REAL";
    case 6207: return "I edit descriptor expected for INTEGER";
    case 6208: return "L edit descriptor expected for LOGICAL";
    case 6302: return "multiple radix specifiers";
    case 6303: return "illegal radix specifier";
    case 6405: return "external I/O illegal beyond end of file";
    case 6407: return "terminal buffer overflow";
    case 6408: return "comma delimiter disabled after left repositioning";
    case 6413: return "file already connected to a different unit";
    case 6414: return "access not allowed";
    case 6415: return "file already exists";
    case 6416: return "file not found";
    case 6417: return "too many open files";
    case 6418: return "too many units connected";
    case 6421: return "file read-only or locked against writing";
    case 6422: return "no space left on device";
    case 6423: return "console output lost (standard output closed or broken pipe)";
    case 6424: return "run interrupted by a signal";
    case 6500: return "file not open for reading or file locked";
    case 6501: return "end of file encountered";
    case 6502: return "positive integer expected in repeat field";
    case 6503: return "multiple repeat field";
    case 6504: return "invalid number in input";
    case 6505: return "more than 65536 NUL or Ctrl-Z bytes in a row (not a text file)";
    case 6509: return "H or apostrophe edit descriptor illegal on input";
    case 6510: return "illegal character in hexadecimal input";
    // MEMORY_EXHAUSTED_REPORT spells out this number and text again; change both together.
    case 6700: return "heap space limit exceeded";
    case 6980: return "integer expected in format";
    case 6981: return "initial left parenthesis expected in format";
    case 6982: return "positive integer expected in format";
    case 6983: return "repeat count on nonrepeatable descriptor";
    case 6984: return "integer expected preceding H, X, or P edit descriptor";
    case 6985: return "N or Z expected after B in format";
    case 6986: return "format nesting limit exceeded";
    case 6987: return "'.' expected in format";
    case 6988: return "unexpected end of format";
    case 6989: return "unexpected character in format";
    case 6990: return "M field exceeds W field in I edit descriptor";
    case 6991: return "integer out of range in format";
    // ERR_FORMAT_992 (6992) is the one enumerator that ends here, so a caller must cope with an
    // empty text.
    default: return {};
    }
}

// Takes an errno value, which the caller must save before another call can overwrite it.
bool noSpaceError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Everything but lack of room becomes 6421: EDQUOT gives 6422, EIO gives 6421.
// ERR_CONSOLE_WRITE_FAILED never comes from here, not even for EPIPE.
int writeErrorNumber(int error) { return noSpaceError(error) ? ERR_NO_SPACE : ERR_WRITE_REFUSED; }

}  // namespace peltovar
