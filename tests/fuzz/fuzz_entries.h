// The entry functions of the fuzz targets, shared by the libFuzzer targets and
// by the test that replays the saved findings. Each takes one input of raw
// bytes and returns "" when all went as it must, else a description of what
// went wrong: the I/O targets run the input in-process through the in-memory
// platform, and the run must end in the normal stop, a fatal stop or a
// run-time error with its report; the digits target edits one double both
// ways. Crashes, sanitizer reports and hangs show up by themselves.
//
// Input layouts (all bytes are taken modulo their range, so every input is valid):
//
// format_read:  [flags] [count]{statements} format-text LF data-file-bytes
//   flags bits 0-1: statements - 1 (1 to 4); bit 2: the elements are every
//   other cell of a storage twice as long (a strided item). Each count byte gives
//   1 + byte % 20 elements. The format text (up to the first LF, at most
//   FORMAT_TEXT_LIMIT bytes) is padded with blanks to 40 characters, as the
//   dialog's answer is; the same text is compiled before every statement.
//   Everything after the LF is the data file, read on unit 9.
//
// free_read:    [flags] [statements] [kind]{statements} [length lo] [length hi]
//               standard-input-bytes data-file-bytes
//   flags bit 0: standard input is a terminal; bit 1: standard input is read
//   as the unit * instead of unit 5. Statements 1 + byte % 8. A kind byte: bit 7
//   doubles instead of integers, bit 6 from the data file instead of standard
//   input, bit 5 the elements every other cell of a storage twice as long (a
//   strided item), 1 + (byte & 31) % 20 elements.
//   The 16-bit length (clamped) is that of standard input; the rest is the file.
//
// format_read and free_read run each input twice, each statement's elements
// passed once as one array item and once one element per call; the two runs
// must read the same values and do the same in every other way.
//
// digits:       [8 bytes of a double, little-endian] [kind] [w lo] [w hi] [d lo] [d hi]
//               [e] [scale lo] [scale hi] [flags]
//   kind % 5: F, E, D, G or list-directed editing; w and d up to 65,535, e up to
//   255, the scale factor a signed 16-bit value; flags bit 0: plus signs. Bytes
//   missing at the end count as zeros.
//
// whole_job:    [flags] [length lo] [length hi] standard-input-bytes data.txt-bytes
//   flags bit 0: standard input is a terminal; bit 1: standard output is a
//   terminal; bit 2: UTF-8 locale; bit 3: one command-line argument "data.txt";
//   bit 4: old PELTOVAR.RES and old.lst exist; bit 5: no data.txt at all;
//   bit 6: "locked.dat" exists but refuses every opening.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "control/run_job.h"
#include "recordio/edit_output.h"
#include "recordio/error_catalogue.h"
#include "recordio/format_compiler.h"
#include "recordio/format_program.h"
#include "recordio/item_descriptor.h"
#include "recordio/read_end.h"
#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"

namespace peltovar::fuzz {

inline constexpr std::size_t FORMAT_TEXT_LIMIT = 512;
inline constexpr std::size_t DIALOG_FORMAT_LENGTH = 40;
inline constexpr int MAX_ELEMENTS = 20;
inline constexpr int DATA_UNIT_NUMBER = 9;
inline constexpr int KEYBOARD_UNIT_NUMBER = 5;
// What an element holds before a read; an element that a read leaves alone keeps it.
inline constexpr std::int32_t INTEGER_MARK = -123456789;
inline constexpr std::int32_t ALTERNATE_MARK = 987654321;
inline constexpr double REAL_MARK = -987.654321;

// A terminal whose typed lines have run out: from then on each read delivers
// a line ending in Ctrl-Z, the keyboard's end of input, so that a run that
// keeps asking (the prompt for a blank file name repeats on an empty read)
// still comes to its end. After HARNESS_EOF_LINES such lines it delivers
// nothing more.
class FuzzPlatform : public MemoryPlatform {
public:
    static constexpr int HARNESS_EOF_LINES = 1000;

    long readBytes(int handle, char* buffer, long size, int& error) override {
        if (handle != STDIN_HANDLE || !inputIsTerminal || inputPosition < standardInput.size()) {
            return MemoryPlatform::readBytes(handle, buffer, size, error);
        }
        if (eofLines_ >= HARNESS_EOF_LINES || size < 3) return 0;
        ++eofLines_;
        std::memcpy(buffer, "\x1a\r\n", 3);
        return 3;
    }

private:
    int eofLines_ = 0;
};

// What a run left behind, for looking at one input by hand (show_input).
struct Transcript {
    int status = -1;
    std::string standardOutput;
    std::string standardError;
    std::map<std::string, std::string> files;
};

inline void keep(Transcript* transcript, int status, const MemoryPlatform& platform) {
    if (!transcript) return;
    transcript->status = status;
    transcript->standardOutput = platform.standardOutput;
    transcript->standardError = platform.standardError;
    transcript->files = platform.files;
}

// Checks how a run ended: a known status, and the report or the stop text that goes with it.
inline std::string checkEnd(int status, const MemoryPlatform& platform, bool fatalStopAllowed) {
    if (status == 0) {
        if (platform.standardOutput.find("Stop - Program terminated.") == std::string::npos) {
            return "exit status 0 without the stop text";
        }
        return {};
    }
    if (status == 2 && fatalStopAllowed) {
        if (platform.standardOutput.find("End of Execution") == std::string::npos) {
            return "exit status 2 without a fatal stop message";
        }
        return {};
    }
    if (status != 1) return "unexpected exit status " + std::to_string(status);
    // "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"; a
    // listing on the device ERR may stand before it, and its last line after it.
    const std::string_view head = "\r\nrun-time error F";
    const std::size_t at = platform.standardError.rfind(head);
    if (at == std::string::npos || platform.standardError.size() < at + head.size() + 4) {
        return "exit status 1 without a run-time error report: [" + platform.standardError + "]";
    }
    const std::string report = platform.standardError.substr(at);
    int number = 0;
    for (std::size_t i = head.size(); i < head.size() + 4; ++i) {
        const char c = report[i];
        if (c < '0' || c > '9') return "malformed error number in [" + report + "]";
        number = number * 10 + (c - '0');
    }
    if (errorMessage(number).empty()) {
        return "run-time error F" + std::to_string(number) + " has no message";
    }
    if (report.find(errorMessage(number)) == std::string::npos) {
        return "report without its message: [" + report + "]";
    }
    return {};
}

// The bytes the compiler writes for an instruction: one for each operand from
// -120 to 120 and five for any other, and its text or word.
inline std::size_t encodedSize(const FormatInstruction& ins) {
    auto operandBytes = [](std::int32_t value) -> std::size_t {
        return value >= SHORT_OPERAND_MIN && value <= SHORT_OPERAND_MAX ? 1 : 5;
    };
    const std::int32_t operands[3] = {ins.descriptor.w, ins.descriptor.d, ins.descriptor.e};
    std::size_t size = 1 + (ins.hasRepeat ? operandBytes(ins.repeat) : 0) + ins.literalLength;
    for (int i = 0; i < ins.operandCount; ++i) size += operandBytes(operands[i]);
    if (ins.code == FORMAT_END || ins.code == FORMAT_ERROR) size += 2;
    return size;
}

// The structure every compiled program must have: instructions in the
// compiler's encoding, groups that balance at most 16 deep, and exactly one
// end code or error mark, last; the end code's reversion offset leads back to
// the program's start or to a group opened directly within the outer one.
// (A program cut short or with an unknown code stops the decoder itself.)
inline std::string checkProgram(const std::vector<std::uint8_t>& program) {
    int depth = 0;
    std::vector<std::size_t> reversionTargets{0};
    for (std::size_t at = 0; at < program.size();) {
        const FormatInstruction ins = decodeInstruction(program, at);
        at = ins.next;
        if (ins.next - ins.offset != encodedSize(ins)) {
            return "an instruction not in the compiler's encoding";
        }
        if (ins.code == FORMAT_END || ins.code == FORMAT_ERROR) {
            if (ins.hasRepeat || ins.operandCount != 0) return "flags on an end code or error mark";
            if (at != program.size()) return "bytes after the end code or error mark";
            if (ins.code == FORMAT_ERROR) {
                if (ins.word < 980 || ins.word > 991) {
                    return "error mark " + std::to_string(ins.word);
                }
                return {};
            }
            if (depth != 0) return "end code inside a group";
            if (ins.reverts && std::find(reversionTargets.begin(), reversionTargets.end(),
                                         ins.reversionOffset) == reversionTargets.end()) {
                return "reversion offset " + std::to_string(ins.word) + " leads nowhere";
            }
            return {};
        }
        if (ins.hasRepeat && ins.repeat < (ins.code == LITERAL ? 0 : 1) && ins.code != SCALE) {
            return "repeat count below 1";
        }
        switch (ins.code) {
        case LITERAL:
            if (ins.operandCount != 0) return "literal with operands";
            break;
        case GROUP_OPEN:
            ++depth;
            if (depth > MAX_GROUP_DEPTH) return "groups nested too deep";
            if (depth == 1) reversionTargets.push_back(ins.offset);
            break;
        case GROUP_CLOSE:
            if (depth == 0) return "group closed that was never opened";
            --depth;
            break;
        default:
            break;
        }
    }
    return "program without an end code or error mark";
}

// How many passes format processing may make through groups that hold no
// data descriptor: for each outermost such group, its repeat count times the
// passes through the groups nested in it. A READ goes through such groups
// without reading anything, so this is work that no record bounds.
inline double passesWithoutData(const std::vector<std::uint8_t>& program) {
    struct Open {
        std::int64_t repeat;
        bool hasData;
        double innerPasses;
    };
    std::vector<Open> stack;
    double total = 0;
    for (std::size_t at = 0; at < program.size();) {
        const FormatInstruction ins = decodeInstruction(program, at);
        at = ins.next;
        const std::uint8_t code = ins.code;
        if (code == FORMAT_END || code == FORMAT_ERROR) break;
        const std::int64_t first = ins.repeat;
        if (isDataDescriptor(code)) {
            for (Open& open : stack) open.hasData = true;
        } else if (code == GROUP_OPEN) {
            stack.push_back(Open{std::max<std::int64_t>(first, 1), false, 0});
        } else if (code == GROUP_CLOSE && !stack.empty()) {
            // A group with data hands out a descriptor on each of its passes,
            // so only the passes through its data-less groups count, once per
            // element (a bound of 20 elements is left out of the estimate).
            const Open closed = stack.back();
            stack.pop_back();
            const double passes =
                closed.hasData ? closed.innerPasses
                               : static_cast<double>(closed.repeat) * (1 + closed.innerPasses);
            if (!stack.empty() && !closed.hasData) {
                stack.back().innerPasses += passes;
            } else {
                total += passes;
            }
        }
    }
    // Groups still open where the program ends (at an error mark) are passed
    // through once, with all that is nested in them.
    for (const Open& open : stack) total += open.innerPasses;
    return total;
}

// Set PELTOVAR_FUZZ_SKIP_SPINS in the environment to pass over inputs whose
// format repeats groups without data descriptors more than SPIN_LIMIT times,
// so that a campaign can go on past that known kind of hang. Unset (in CI
// and in the regression test) every input is run.
inline constexpr double SPIN_LIMIT = 1e6;

inline bool skipSpins() {
    static const bool skip = std::getenv("PELTOVAR_FUZZ_SKIP_SPINS") != nullptr;
    return skip;
}

inline bool spins(std::string_view text) {
    std::vector<std::uint8_t> program;
    compileFormat(text, program);
    return passesWithoutData(program) > SPIN_LIMIT;
}

// Compiles `text` into `storage` and checks the result, also against a fresh compilation.
inline std::string compileChecked(std::string_view text, std::vector<std::uint8_t>& storage) {
    compileFormat(text, storage);
    if (std::string problem = checkProgram(storage); !problem.empty()) {
        return "format [" + std::string(text) + "]: " + problem;
    }
    if (compileFormat(text) != storage) {
        return "format [" + std::string(text) + "] compiles differently into reused storage";
    }
    return {};
}

// How a run passes each statement's elements: as one array item (strided,
// every other element of a storage twice as long, when the input asks for
// it), or one element per call. A row read either way must give the same
// values and the same run.
enum class ListShape { oneItem, elementByElement };

// What one run of a read input did: its end and everything it wrote, each
// statement's elements as they stood after it (or after the run-time error
// that ended it) with what its end found, and the elements that still held
// their mark, as "statement s element j" with the format text.
struct ReadRun {
    Transcript transcript;
    std::vector<std::string> statements;
    std::vector<std::string> marked;
};

inline std::string valueText(std::int32_t value) { return std::to_string(value); }

inline std::string valueText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The first `n` elements of `cells`, `spacing` apart, and the end a READ found.
template <typename T>
std::string statementText(const T* cells, int n, int spacing, const ReadEnd* end) {
    std::string text;
    for (int j = 0; j < n; ++j) text += (j ? " " : "") + valueText(cells[j * spacing]);
    if (!end) return text + " (ended by the run-time error)";
    return text + " (first line " + std::to_string(end->firstLine) + ", skipped data line " +
           std::to_string(end->skippedDataLine) + ")";
}

// The first difference between the run with one item per statement and the
// run element by element; "" when they did the same.
inline std::string runDifference(const ReadRun& items, const ReadRun& elements) {
    const std::string head = "one item and element by element differ: ";
    const Transcript& a = items.transcript;
    const Transcript& b = elements.transcript;
    if (a.status != b.status) {
        return head + "exit status " + std::to_string(a.status) + " against " +
               std::to_string(b.status);
    }
    const std::size_t statements = std::max(items.statements.size(), elements.statements.size());
    for (std::size_t s = 0; s < statements; ++s) {
        const std::string none = "(not run)";
        const std::string& x = s < items.statements.size() ? items.statements[s] : none;
        const std::string& y = s < elements.statements.size() ? elements.statements[s] : none;
        if (x != y) {
            return head + "statement " + std::to_string(s + 1) + " read [" + x + "] against [" +
                   y + "]";
        }
    }
    if (a.standardOutput != b.standardOutput) return head + "standard output";
    if (a.standardError != b.standardError) {
        return head + "standard error [" + a.standardError + "] against [" + b.standardError +
               "]";
    }
    if (a.files != b.files) return head + "the files left behind";
    return {};
}

// One run of a format_read input, the elements starting with `mark`.
inline std::string runFormatReadMarked(const std::uint8_t* data, std::size_t size,
                                       std::int32_t mark, ListShape shape, ReadRun& run) {
    if (size < 1) return {};
    const int statements = 1 + (data[0] & 3);
    const int spacing = (data[0] & 4) != 0 ? 2 : 1;
    std::size_t pos = 1;
    int counts[4] = {1, 1, 1, 1};
    for (int s = 0; s < statements && pos < size; ++s) counts[s] = 1 + data[pos++] % MAX_ELEMENTS;

    const char* rest = reinterpret_cast<const char*>(data) + pos;
    const std::size_t restSize = size - pos;
    const void* lf = std::memchr(rest, '\n', restSize);
    std::size_t textLength = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - rest)
                                : restSize;
    const std::size_t dataStart = lf ? textLength + 1 : restSize;
    textLength = std::min(textLength, FORMAT_TEXT_LIMIT);
    std::string text(rest, textLength);
    if (text.size() < DIALOG_FORMAT_LENGTH) text.resize(DIALOG_FORMAT_LENGTH, ' ');

    if (skipSpins() && spins(text)) return {};

    FuzzPlatform platform;
    platform.files["/work/data.txt"] = std::string(rest + dataStart, restSize - dataStart);
    std::string problem;
    int status = -1;
    // The current statement's storage: it outlives the statement that a run-time error ends.
    std::int32_t cells[2 * MAX_ELEMENTS];
    int n = 0;
    try {
        RecordIo io(platform);
        io.openUnit(DATA_UNIT_NUMBER, "data.txt", OpenStatus::OLD);
        std::vector<std::uint8_t> storage;
        for (int s = 0; s < statements; ++s) {
            problem = compileChecked(text, storage);
            if (!problem.empty()) return problem;
            std::fill(std::begin(cells), std::end(cells), mark);
            n = counts[s];
            if (shape == ListShape::oneItem) {
                const ItemDescriptor item =
                    ItemDescriptor::integer(cells, n, spacing * static_cast<int>(sizeof cells[0]));
                io.beginFormattedRead(DATA_UNIT_NUMBER, storage, {&item, 1});
            } else {
                const ItemDescriptor first = ItemDescriptor::integer(cells);
                io.beginFormattedRead(DATA_UNIT_NUMBER, storage, {&first, 1});
                for (int j = 1; j < n; ++j) {
                    const ItemDescriptor cell = ItemDescriptor::integer(&cells[j * spacing]);
                    io.continueFormattedRead({&cell, 1});
                }
            }
            const ReadEnd end = io.endFormattedRead();
            run.statements.push_back(statementText(cells, n, spacing, &end));
            n = 0;
            for (int j = 0; j < counts[s]; ++j) {
                if (cells[j * spacing] == mark) {
                    run.marked.push_back("statement " + std::to_string(s + 1) + " element " +
                                         std::to_string(j + 1) + " by format [" + text + "]");
                }
            }
            for (int k = 0; k < 2 * MAX_ELEMENTS; ++k) {
                if ((k % spacing != 0 || k >= counts[s] * spacing) && cells[k] != mark) {
                    return "statement " + std::to_string(s + 1) + ": storage cell " +
                           std::to_string(k + 1) + " outside the list was written";
                }
            }
        }
        io.stopRun();
    } catch (const RunEnded& end) {
        status = end.exitStatus;
        if (n > 0) run.statements.push_back(statementText(cells, n, spacing, nullptr));
    }
    keep(&run.transcript, status, platform);
    return checkEnd(status, platform, false);
}

// format_read: see the layout at the top. Each input runs with one item per
// statement and element by element, which must agree in everything. A
// formatted READ gives every element a value (a row never has a null). An
// element that still holds its mark after the read may have read that very
// value (A and Z editing take any bit pattern); only when it keeps a second,
// different mark in a second run of the same input was it left unread.
inline std::string runFormatRead(const std::uint8_t* data, std::size_t size,
                                 Transcript* transcript = nullptr) {
    ReadRun runs[2][2];  // [mark][shape]
    const std::int32_t marks[2] = {INTEGER_MARK, ALTERNATE_MARK};
    for (int m = 0; m < 2; ++m) {
        for (const ListShape shape : {ListShape::oneItem, ListShape::elementByElement}) {
            ReadRun& run = runs[m][static_cast<int>(shape)];
            const std::string problem = runFormatReadMarked(data, size, marks[m], shape, run);
            if (transcript && m == 0 && shape == ListShape::oneItem) *transcript = run.transcript;
            if (!problem.empty()) return problem;
        }
        if (std::string difference = runDifference(runs[m][0], runs[m][1]); !difference.empty()) {
            return difference;
        }
        if (runs[m][0].marked.empty()) return {};
    }
    for (const std::string& element : runs[0][0].marked) {
        const std::vector<std::string>& again = runs[1][0].marked;
        if (std::find(again.begin(), again.end(), element) != again.end()) {
            return "left unread: " + element;
        }
    }
    return {};
}

// One run of a free_read input.
inline std::string runFreeReadShaped(const std::uint8_t* data, std::size_t size, ListShape shape,
                                     ReadRun& run) {
    if (size < 2) return {};
    const bool terminal = (data[0] & 1) != 0;
    const int inputUnit = (data[0] & 2) != 0 ? CONSOLE_UNIT : KEYBOARD_UNIT_NUMBER;
    const int statements = 1 + data[1] % 8;
    std::size_t pos = 2;
    std::uint8_t kinds[8] = {};
    for (int s = 0; s < statements && pos < size; ++s) kinds[s] = data[pos++];
    std::size_t inputLength = 0;
    if (pos < size) inputLength = data[pos++];
    if (pos < size) inputLength |= static_cast<std::size_t>(data[pos++]) << 8;
    inputLength = std::min(inputLength, size - pos);
    const char* bytes = reinterpret_cast<const char*>(data) + pos;

    FuzzPlatform platform;
    platform.inputIsTerminal = terminal;
    platform.standardInput.assign(bytes, inputLength);
    platform.files["/work/data.txt"] = std::string(bytes + inputLength, size - pos - inputLength);
    int status = -1;
    // The current statement's storage: it outlives the statement that a run-time error ends.
    std::int32_t integers[2 * MAX_ELEMENTS];
    double doubles[2 * MAX_ELEMENTS];
    bool reals = false;
    int spacing = 1;
    int n = 0;
    auto text = [&](const ReadEnd* end) {
        return reals ? statementText(doubles, n, spacing, end)
                     : statementText(integers, n, spacing, end);
    };
    try {
        RecordIo io(platform);
        io.openUnit(DATA_UNIT_NUMBER, "data.txt", OpenStatus::OLD);
        for (int s = 0; s < statements; ++s) {
            reals = (kinds[s] & 0x80) != 0;
            const int unit = (kinds[s] & 0x40) != 0 ? DATA_UNIT_NUMBER : inputUnit;
            spacing = (kinds[s] & 0x20) != 0 ? 2 : 1;
            n = 1 + (kinds[s] & 31) % MAX_ELEMENTS;
            std::fill(std::begin(integers), std::end(integers), INTEGER_MARK);
            std::fill(std::begin(doubles), std::end(doubles), REAL_MARK);
            auto element = [&](int j, int count) {
                const int strideBytes = spacing * static_cast<int>(reals ? sizeof doubles[0]
                                                                         : sizeof integers[0]);
                return reals ? ItemDescriptor::real(&doubles[j * spacing], count, strideBytes)
                             : ItemDescriptor::integer(&integers[j * spacing], count, strideBytes);
            };
            const bool oneItem = shape == ListShape::oneItem;
            const ItemDescriptor first = element(0, oneItem ? n : 1);
            io.beginFreeRead(unit, {&first, 1});
            for (int j = 1; j < n && !oneItem; ++j) {
                const ItemDescriptor cell = element(j, 1);
                io.continueFreeRead({&cell, 1});
            }
            const ReadEnd end = io.endFreeRead();
            run.statements.push_back(text(&end));
            const int count = n;
            n = 0;
            for (int j = 0; j < count && reals; ++j) {
                if (!std::isfinite(doubles[j * spacing])) {
                    return "element " + std::to_string(j + 1) + " read as a value that is not finite";
                }
            }
            // The storage outside the statement's list is never touched.
            for (int k = 0; k < 2 * MAX_ELEMENTS; ++k) {
                if ((k % spacing != 0 || k >= count * spacing) &&
                    (integers[k] != INTEGER_MARK || doubles[k] != REAL_MARK)) {
                    return "storage cell " + std::to_string(k + 1) +
                           " outside the list was written";
                }
            }
        }
        io.stopRun();
    } catch (const RunEnded& end) {
        status = end.exitStatus;
        if (n > 0) run.statements.push_back(text(nullptr));
    }
    keep(&run.transcript, status, platform);
    return checkEnd(status, platform, false);
}

// free_read: see the layout at the top. Each input runs with one item per
// statement and element by element, which must agree in everything.
inline std::string runFreeRead(const std::uint8_t* data, std::size_t size,
                               Transcript* transcript = nullptr) {
    ReadRun items, elements;
    std::string problem = runFreeReadShaped(data, size, ListShape::oneItem, items);
    if (transcript) *transcript = items.transcript;
    if (!problem.empty()) return problem;
    problem = runFreeReadShaped(data, size, ListShape::elementByElement, elements);
    if (!problem.empty()) return problem;
    return runDifference(items, elements);
}

// The field one editing gives, as a text: asterisks, or its leading blanks
// and characters; "" with a description in `problem` when the editor wrote a
// byte outside its characters or gave a field not w wide.
inline std::string editedText(const std::function<EditedField(char*)>& edit, std::int64_t w,
                              std::string& problem) {
    constexpr std::size_t AREA = 2 * FIELD_SCRATCH_SIZE;
    std::vector<char> area(AREA + 16, '#');
    char* end = area.data() + AREA;
    const EditedField field = edit(end);
    if (field.asterisks()) {
        if (std::count(area.begin(), area.end(), '#') != static_cast<long>(area.size())) {
            problem = "asterisks, but characters written";
        }
        return "*";
    }
    const bool inPlace = field.text + field.length == end;
    const char* const first = area.data();
    const char* const firstWritten = inPlace ? field.text : end;
    if (std::count(first, firstWritten, '#') != firstWritten - first ||
        std::count(end, area.data() + area.size(), '#') != 16) {
        problem = "a byte written outside the field's characters";
    }
    if (w >= 0 && field.leadingBlanks + field.length != w) problem = "a field not w wide";
    return std::to_string(field.leadingBlanks) + "[" +
           std::string(field.text, static_cast<std::size_t>(field.length)) + "]";
}

// digits: see the layout at the top. The digit generator's fast cases and its
// general conversion give the same 16 digits and the same field for every
// double and every descriptor; the editors write nothing but the field.
inline std::string runDigits(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[18] = {};
    std::memcpy(bytes, data, std::min(size, sizeof bytes));
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t{bytes[i]} << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    const int kind = bytes[8] % 5;
    const std::int32_t w = bytes[9] | (bytes[10] << 8);
    const std::int32_t d = bytes[11] | (bytes[12] << 8);
    const std::int32_t e = bytes[13];
    const std::int32_t scale = static_cast<std::int16_t>(bytes[14] | (bytes[15] << 8));
    const bool plusSigns = (bytes[16] & 1) != 0;

    char hex[24];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    const DecimalDigits fast = toDecimalDigits(value);
    const DecimalDigits general = toDecimalDigits(value, DigitRoute::general);
    if (fast.negative != general.negative || fast.exponent != general.exponent ||
        std::string(fast.digits, static_cast<std::size_t>(fast.count)) !=
            std::string(general.digits, static_cast<std::size_t>(general.count))) {
        return std::string("16 digits of ") + hex + ": fast case and general conversion differ";
    }

    static const char* const NAMES[] = {"F", "E", "D", "G", "list"};
    auto edit = [&](DigitRoute route) {
        return [=](char* end) {
            switch (kind) {
            case 0: return editFixed(value, w, d, scale, plusSigns, end, route);
            case 1: return editExponent(value, w, d, e, scale, plusSigns, 'E', end, route);
            case 2: return editExponent(value, w, d, e, scale, plusSigns, 'D', end, route);
            case 3: return editGeneral(value, w, d, e, scale, plusSigns, end, route);
            default: return editListDouble(value, end, route);
            }
        };
    };
    const std::int64_t width = kind == 4 ? LIST_DOUBLE_WIDTH : w;
    std::string problem;
    const std::string byFast = editedText(edit(DigitRoute::fast), width, problem);
    const std::string byGeneral = editedText(edit(DigitRoute::general), width, problem);
    const std::string field = std::string(NAMES[kind]) + " w=" + std::to_string(w) +
                              " d=" + std::to_string(d) + " e=" + std::to_string(e) +
                              " scale=" + std::to_string(scale) + (plusSigns ? " SP" : "") +
                              " of " + hex;
    if (!problem.empty()) return field + ": " + problem;
    if (byFast != byGeneral) {
        return field + ": fast case gave " + byFast + ", general conversion " + byGeneral;
    }
    return {};
}

// whole_job: see the layout at the top.
inline std::string runWholeJob(const std::uint8_t* data, std::size_t size,
                               Transcript* transcript = nullptr) {
    if (size < 1) return {};
    const std::uint8_t flags = data[0];
    std::size_t pos = 1;
    std::size_t inputLength = 0;
    if (pos < size) inputLength = data[pos++];
    if (pos < size) inputLength |= static_cast<std::size_t>(data[pos++]) << 8;
    inputLength = std::min(inputLength, size - pos);
    const char* bytes = reinterpret_cast<const char*>(data) + pos;

    if (skipSpins()) {
        // The dialog takes the data format from the first 40 characters of a line.
        std::string_view input(bytes, inputLength);
        while (!input.empty()) {
            const std::size_t lineEnd = std::min(input.find('\n'), input.size());
            const std::string_view line = input.substr(0, lineEnd);
            if (!line.empty() && line[0] == '(' &&
                spins(line.substr(0, std::min(line.size(), DIALOG_FORMAT_LENGTH)))) {
                return {};
            }
            input.remove_prefix(std::min(lineEnd + 1, input.size()));
        }
    }

    FuzzPlatform platform;
    platform.inputIsTerminal = (flags & 1) != 0;
    platform.outputIsTerminal = (flags & 2) != 0;
    platform.utf8Locale = (flags & 4) != 0;
    if ((flags & 8) != 0) platform.arguments.push_back("data.txt");
    if ((flags & 16) != 0) {
        platform.files["/work/PELTOVAR.RES"] = "old results\r\nsecond line\r\nthird line\r\n";
        platform.files["/work/old.lst"] = "an old listing\r\n";
    }
    if ((flags & 32) == 0) {
        platform.files["/work/data.txt"] = std::string(bytes + inputLength, size - pos - inputLength);
    }
    if ((flags & 64) != 0) platform.lockedFiles.push_back("/work/locked.dat");
    platform.standardInput.assign(bytes, inputLength);
    platform.clock = LocalDateTime{22, 12, 2024, 13, 49, 5, 7};
    const int status = runJob(platform);
    keep(transcript, status, platform);
    if (platform.files.count("/work/PELTECHO.FIL") == 0) return "no echo file after the run";
    return checkEnd(status, platform, true);
}

}  // namespace peltovar::fuzz
