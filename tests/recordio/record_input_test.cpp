// Record input: records ending at LF or CR, the last line without a line end,
// Ctrl-Z and NUL at the end of the data, the typed-line limit, Ctrl-Z typed
// at the end of a line, end of file, and where each READ begins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/memory_platform.h"
#include "recordio/error_catalogue.h"
#include "recordio/record_io.h"
#include "tests/recordio/engine_run.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::firstDifference;
using peltovar::testing::report;
using peltovar::testing::visible;
using namespace std::string_literals;

namespace {

// The console's read unit.
constexpr int KEYBOARD = 5;

const std::string CON_END = report("F6501: READ(CON)", "end of file encountered");
const std::string DATA_END = report("F6501: READ(data.txt)", "end of file encountered");

// The shared logged run, with the console's kind chosen up front, reads of
// lines with (A) and free-format reads of integers.
struct EngineRun : peltovar::testing::LoggedRun {
    explicit EngineRun(bool inputIsTerminal = false, bool outputIsTerminal = false) {
        platform.inputIsTerminal = inputIsTerminal;
        platform.outputIsTerminal = outputIsTerminal;
    }
    // One READ of a line with (A) into an element of `length` characters;
    // logs the element with its trailing blanks removed.
    void readText(int unit, std::int32_t length = 200) {
        std::vector<char> text(static_cast<std::size_t>(length), '?');
        ItemDescriptor item = ItemDescriptor::text(text.data(), length);
        io->beginFormattedRead(unit, format("(A)"), {&item, 1});
        io->endFormattedRead();
        std::string shown(text.begin(), text.end());
        shown.erase(shown.find_last_not_of(' ') + 1);
        log += "[" + visible(shown) + "]";
    }
    // One free-format READ of `count` integers, passed one element per call.
    void readIntegers(int unit, int count) {
        std::vector<std::int32_t> values(static_cast<std::size_t>(count), -1);
        try {
            for (int i = 0; i < count; ++i) {
                ItemDescriptor item = ItemDescriptor::integer(&values[static_cast<std::size_t>(i)]);
                if (i == 0) io->beginFreeRead(unit, {&item, 1});
                else io->continueFreeRead({&item, 1});
            }
            if (count == 0) io->beginFreeRead(unit, {});
            io->endFreeRead();
        } catch (const RunEnded&) {
            logValues(values);
            throw;
        }
        logValues(values);
    }
    // One free-format READ of a row of `count` integers, as one item (as a
    // table's row is read) or one element per call; logs the values, and
    // "+L" and the line whose data the READ's end skipped.
    void readRow(int unit, int count, bool asOneItem) {
        std::vector<std::int32_t> values(static_cast<std::size_t>(count), -1);
        ReadEnd end;
        try {
            const ItemDescriptor row = ItemDescriptor::integer(values.data(), count);
            for (int i = 0; i < (asOneItem ? 1 : count); ++i) {
                const ItemDescriptor item =
                    asOneItem ? row : ItemDescriptor::integer(&values[static_cast<std::size_t>(i)]);
                if (i == 0) io->beginFreeRead(unit, {&item, 1});
                else io->continueFreeRead({&item, 1});
            }
            end = io->endFreeRead();
        } catch (const RunEnded&) {
            logValues(values);
            throw;
        }
        logValues(values);
        if (end.skippedDataLine != 0) log += "+L" + std::to_string(end.skippedDataLine);
    }
};

// Lines of `width` characters each ("0000...", "1111...") with LF, then a
// last line without a line end, making up exactly `size` bytes.
std::string linesOfSize(std::size_t size, std::size_t width, std::string& expectedLog) {
    std::string data;
    for (char digit = '0'; data.size() + width + 1 < size; digit = static_cast<char>(digit == '9' ? '0' : digit + 1)) {
        data += std::string(width, digit) + "\n";
        expectedLog += "[" + std::string(width, digit) + "]";
    }
    std::string last(size - data.size(), 'z');
    expectedLog += "[" + last + "]";
    return data + last;
}

// ---------------------------------------------------------------------------
// Records of a data file

struct FileCase {
    const char* what;
    std::string contents;
    int reads;
    std::string expected;
};

TEST(RecordInput, RecordsOfADataFile) {
    std::string exact1024, exact2048, exactWithJunk;
    std::string data1024 = linesOfSize(1024, 99, exact1024);
    std::string data2048 = linesOfSize(2048, 150, exact2048);
    linesOfSize(1024, 99, exactWithJunk);
    const FileCase cases[] = {
        {"last line without a line end", "abc\ndef", 3, "[abc][def]" + DATA_END},
        {"CR LF", "abc\r\ndef\r\n", 3, "[abc][def]" + DATA_END},
        {"exactly 1,024 bytes", data1024, 12, exact1024 + DATA_END},
        {"exactly 2,048 bytes", data2048, 15, exact2048 + DATA_END},
        {"exactly 1,024 bytes and a Ctrl-Z", data1024 + "\x1a", 12, exactWithJunk + DATA_END},
        {"Ctrl-Z and NUL after the last line end", "abc\ndef\n\x1a\x1a", 3,
         "[abc][def]" + DATA_END},
        {"NUL after the last line end", "abc\ndef\n\0\0\0"s, 3, "[abc][def]" + DATA_END},
        {"Ctrl-Z and NUL after the last line", "abc\ndef\x1a\0\x1a"s, 3,
         "[abc][def]" + DATA_END},
        {"a block of NUL after the last line", "abc\n" + std::string(2000, '\0'), 2,
         "[abc]" + DATA_END},
        {"nothing but Ctrl-Z", "\x1a", 1, DATA_END},
        {"empty", "", 1, DATA_END},
        {"CR ends the line", "ab\rcd\nef\r\n", 3, "[ab][ef]" + DATA_END},
        {"CR CR LF", "ab\r\r\ncd", 2, "[ab][cd]"},
        {"a line longer than the buffer", std::string(1500, 'x') + "\r\nnext", 2,
         "[" + std::string(1500, 'x') + "][next]"},
        {"a line of Ctrl-Z alone", "\x1a\r\n", 1, DATA_END},
        // NUL and Ctrl-Z where a block ends, inside a line that goes on in
        // the next block, are data of that line.
        {"NUL and Ctrl-Z at the end of a block within a line",
         std::string(1020, 'a') + "\0\x1a\0\x1a"s + "bcd\nef", 3,
         "[" + visible(std::string(1020, 'a') + "\0\x1a\0\x1a"s + "bcd") + "][ef]" + DATA_END},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        run.addFile("data.txt", c.contents);
        std::string log = run([&](RecordIo& io) {
            io.openUnit(9, "data.txt", OpenStatus::OLD);
            for (int i = 0; i < c.reads; ++i) run.readText(9, 1500);
        });
        EXPECT_EQ(firstDifference(c.expected, log), "");
    }
}

TEST(RecordInput, AFileEndingBeforeTheRowIsCompleteIsTheEndOfFile) {
    EngineRun run;
    run.addFile("data.txt", "1 2\n3\n");
    EXPECT_EQ(run([&](RecordIo& io) {
                  io.openUnit(9, "data.txt", OpenStatus::OLD);
                  run.readIntegers(9, 4);
              }),
              "[1 2 3 -1]" + DATA_END);
}

// After the last READ the search for further data reads on without a report:
// the line where data begin again, or 0 where a READ would fail; a signal
// that asks the run to end still ends it.
TEST(RecordInput, TheSearchForFurtherDataEndsWithoutAReportWhereAReadWouldFail) {
    const std::string blanks(5000, ' ');
    struct Case {
        const char* what;
        std::string after;  // the data file after its first line, "1 2"
        int signal;
        std::string expected;
    };
    const Case cases[] = {
        {"data after blank lines", "\r\n \t\r\n\r\n 7\r\n", 0, "[1 2]{5}"},
        {"data after a block of blanks", blanks + "\n7", 0, "[1 2]{3}"},
        {"blank lines, NUL and Ctrl-Z to the end", "\n\n\0\x1a\0"s, 0, "[1 2]{0}"},
        {"a signal met on the way", blanks + "\n7", 2,
         "[1 2]" + report("F6424: READ(data.txt)", std::string(errorMessage(ERR_INTERRUPTED)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        run.addFile("data.txt", "1 2\n" + c.after);
        EXPECT_EQ(run([&](RecordIo& io) {
                      io.openUnit(9, "data.txt", OpenStatus::OLD);
                      run.readIntegers(9, 2);
                      run.platform.signalPending = c.signal;
                      run.log += "{" + std::to_string(io.findFurtherData(9)) + "}";
                  }),
                  c.expected);
        EXPECT_EQ(run.platform.standardError.empty(), c.signal == 0);
    }
}

// ---------------------------------------------------------------------------
// Values at the ends of the buffer's blocks

// A first line that puts the byte after it at `offset` of the data (its LF
// included), so that what follows meets the end of a block at every place.
std::string shiftedTo(std::size_t offset) { return std::string(offset - 1, ' ') + "\n"; }

struct BlockCase {
    const char* what;
    std::string rows;  // after the shifting line
    int count;         // integers per READ
    int reads;
    std::string expected;
};

TEST(RecordInput, FreeFormatValuesAcrossTheEndsOfBlocks) {
    const std::string rows = "127 885 51\r\n-7,+16 9\n2*4 /\n12\t13 14\n";
    const BlockCase cases[] = {
        {"rows", rows, 3, 4, "[127 885 51][-7 16 9][4 4 -1][12 13 14]"},
        {"last line without a line end", "127 885\n51 2", 2, 3, "[127 885][51 2][-1 -1]" + DATA_END},
        {"Ctrl-Z after the last line end", "127 885\n51 2\n\x1a\x1a", 2, 3,
         "[127 885][51 2][-1 -1]" + DATA_END},
        {"a value over two blocks", std::string(250, '0') + "42 7\n", 2, 1, "[42 7]"},
    };
    for (const BlockCase& c : cases) {
        // The first READ, of no items, takes the shifting line.
        for (std::size_t offset = 1000; offset <= 1030; ++offset) {
            SCOPED_TRACE(std::string(c.what) + ", rows from byte " + std::to_string(offset));
            EngineRun run;
            run.addFile("data.txt", shiftedTo(offset) + c.rows);
            std::string log = run([&](RecordIo& io) {
                io.openUnit(9, "data.txt", OpenStatus::OLD);
                run.readIntegers(9, 0);
                for (int i = 0; i < c.reads; ++i) run.readIntegers(9, c.count);
            });
            EXPECT_EQ(firstDifference("[]" + c.expected, log), "");
        }
    }
}

TEST(RecordInput, ALineOfADataFileEndingInCtrlZEndsTheInput) {
    // The line lies whole in one block, at its start and towards its end.
    for (std::size_t offset : {1u, 500u, 1000u, 1011u}) {
        SCOPED_TRACE("line from byte " + std::to_string(offset));
        EngineRun run;
        run.addFile("data.txt", shiftedTo(offset) + "51 2\x1a\r\n7\n");
        std::string log = run([&](RecordIo& io) {
            io.openUnit(9, "data.txt", OpenStatus::OLD);
            run.readIntegers(9, 0);
            run.readIntegers(9, 2);
        });
        EXPECT_EQ(firstDifference("[][-1 -1]" + DATA_END, log), "");
    }
}

// The length of a line whose Ctrl-Z is met only by reading on to its end
// after a long way: beyond what is looked through from the line's start.
constexpr std::size_t VERY_LONG_LINE = (std::size_t{1} << 20) + 3000;

TEST(RecordInput, ALineEndingInCtrlZEndsTheInputWhateverItsLength) {
    struct LongLineCase {
        std::size_t length;  // characters before the Ctrl-Z
        std::string end;     // what follows them
        bool endsTheInput;
    };
    const LongLineCase cases[] = {
        {200, "\x1a\r\n", true},
        {1107, "\x1a\r\n", true},
        {1107, "\x1a\n", true},
        {2500, "\x1a\r\n", true},
        // At the end of the data the line end is supplied after the CR.
        {1107, "\x1a\r", true},
        {1107, "\x1a\r\x1a\0"s, true},
        // Anywhere else in the line Ctrl-Z is a character of the line.
        {1107, "\x1ax\r\n", false},
        {1107, "\x1a\x1a", false},
        {VERY_LONG_LINE, "\x1a\r\n", true},
    };
    for (const LongLineCase& c : cases) {
        const std::string line = std::string(c.length, '4') + c.end;
        const std::string shown = std::to_string(c.length) + " characters, then " + visible(c.end);
        // Ctrl-Z and NUL at the very end of the data are not read.
        std::string text = line.substr(0, line.find_first_of("\r\n"));
        text.erase(text.find_last_not_of("\x1a"s + '\0') + 1);
        const std::string expected =
            c.endsTheInput ? "[]" + DATA_END : "[][" + visible(text.substr(0, 1500)) + "]";
        // Every place of the line's end in a block of the data file.
        const std::size_t lastOffset = c.length < 10000 ? 1030 : 1000;
        for (std::size_t offset = 1000; offset <= lastOffset; ++offset) {
            SCOPED_TRACE(shown + ", from byte " + std::to_string(offset));
            EngineRun run;
            run.addFile("data.txt", shiftedTo(offset) + line);
            std::string log = run([&](RecordIo& io) {
                io.openUnit(9, "data.txt", OpenStatus::OLD);
                run.readIntegers(9, 0);
                run.readText(9, 1500);
            });
            EXPECT_EQ(firstDifference(expected, log), "");
        }
        // Standard input redirected from a file, and from a pipe whose reads
        // end at every place of the line's last bytes.
        for (std::size_t cut = line.size() - 5; cut <= line.size() + 1; ++cut) {
            for (bool pipe : {false, true}) {
                SCOPED_TRACE(shown + (pipe ? ", pipe read up to byte " + std::to_string(cut)
                                           : ", redirected"));
                EngineRun run;
                run.platform.standardInput = "x\n" + line;
                run.platform.inputIsPipe = pipe;
                run.platform.inputBreaks = {2 + cut};
                std::string log = run([&](RecordIo&) {
                    run.readIntegers(KEYBOARD, 0);
                    run.readText(KEYBOARD, 1500);
                });
                EXPECT_EQ(firstDifference(c.endsTheInput ? "[]" + CON_END : expected, log), "");
                if (!pipe) break;
            }
        }
    }
}

TEST(RecordInput, AFileOfExactlyOneBlockWithoutAFinalLineEnd) {
    // Values that end at bytes 1,023 and 1,024 of the file: the last has no
    // line end, the reader supplies one after the full block.
    for (const std::string last : {"7", "78", "-7", "+78"}) {
        SCOPED_TRACE(last);
        const std::string data = shiftedTo(1024 - last.size() - 2) + "5 " + last;
        ASSERT_EQ(data.size(), 1024u);
        EngineRun run;
        run.addFile("data.txt", data);
        std::string log = run([&](RecordIo& io) {
            io.openUnit(9, "data.txt", OpenStatus::OLD);
            run.readIntegers(9, 0);
            run.readIntegers(9, 2);
            run.readIntegers(9, 1);
        });
        EXPECT_EQ(firstDifference("[][5 " + std::to_string(std::stoi(last)) + "][-1]" + DATA_END, log),
                  "");
    }
}

TEST(RecordInput, RedirectedStandardInputAcrossTheEndsOfBlocks) {
    // The console's buffer holds 132 bytes; a redirected standard input fills it.
    const std::string rows = "39 53 50\r\n22 17\n52\n";
    for (std::size_t offset = 120; offset <= 140; ++offset) {
        SCOPED_TRACE("rows from byte " + std::to_string(offset));
        EngineRun run;
        run.platform.standardInput = shiftedTo(offset) + rows;
        std::string log = run([&](RecordIo&) {
            run.readIntegers(KEYBOARD, 0);
            run.readIntegers(KEYBOARD, 3);
            run.readIntegers(KEYBOARD, 3);
            run.readIntegers(KEYBOARD, 1);
        });
        EXPECT_EQ(firstDifference("[][39 53 50][22 17 52][-1]" + CON_END, log), "");
    }
}

struct RowCase {
    const char* what;
    std::string rows;  // from line 2, after the shifting line
    int count;         // integers per row
    int reads;
    std::string expected;
    bool endsTheInput = false;
};

// Rows read as one item take their values and their line ends in place
// wherever the buffer's blocks end: the same values, the same data skipped,
// the same end at a line ending in Ctrl-Z as one element per call.
TEST(RecordInput, FreeFormatRowsAcrossTheEndsOfBlocks) {
    const RowCase cases[] = {
        {"rows", "127 885 51\r\n-7,+16 9\n12\t13 14\n", 3, 3, "[127 885 51][-7 16 9][12 13 14]"},
        {"long values", "1234567 12345678 123456789\n-7654321,+87654321 1\n", 3, 2,
         "[1234567 12345678 123456789][-7654321 87654321 1]"},
        {"data after a row", "1 2 3\n4 5\n", 2, 2, "[1 2]+L2[4 5]"},
        // A CR that ends a row's last value ends its record: the rest is
        // passed over within the READ, not skipped at its end.
        {"a CR before data", "1 2\r9\n3 4 5\n", 2, 2, "[1 2][3 4]+L3"},
        {"a CR before blanks", "1 2\r \n3 4\r\r\n", 2, 2, "[1 2][3 4]"},
        {"a row over two lines", "1\n2 3\n4 5 6\n", 3, 2, "[1 2 3][4 5 6]"},
        {"a line ending in Ctrl-Z", "1 2\n3 4\x1a\r\n5 6\n", 2, 2, "[1 2][-1 -1]", true},
        {"a line ending in Ctrl-Z and LF", "1 2\n3\x1a\n5 6\n", 2, 2, "[1 2][-1 -1]", true},
    };
    for (const RowCase& c : cases) {
        for (const bool asOneItem : {true, false}) {
            for (const bool file : {true, false}) {
                // A data file's buffer holds 1,024 bytes, the console's 132.
                const std::size_t from = file ? 1000 : 110;
                for (std::size_t offset = from; offset <= from + 30; ++offset) {
                    SCOPED_TRACE(std::string(c.what) + (asOneItem ? ", one item" : ", by element") +
                                 (file ? ", file" : ", standard input") + ", rows from byte " +
                                 std::to_string(offset));
                    EngineRun run;
                    const int unit = file ? 9 : KEYBOARD;
                    if (file) run.addFile("data.txt", shiftedTo(offset) + c.rows);
                    else run.platform.standardInput = shiftedTo(offset) + c.rows;
                    std::string log = run([&](RecordIo& io) {
                        if (file) io.openUnit(9, "data.txt", OpenStatus::OLD);
                        run.readIntegers(unit, 0);
                        for (int i = 0; i < c.reads; ++i) run.readRow(unit, c.count, asOneItem);
                    });
                    const std::string end = c.endsTheInput ? (file ? DATA_END : CON_END) : "";
                    EXPECT_EQ(firstDifference("[]" + c.expected + end, log), "");
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Standard input from a pipe

struct PipeCase {
    const char* what;
    std::string input;
    std::string expected;  // three READs: a line of text, two integers, a line of text
};

// A pipe's reads deliver what has arrived; wherever they end, the program
// reads the bytes as it reads them from a file.
TEST(RecordInput, APipeIsReadAsAFileWhereverItsReadsEnd) {
    const std::string junk150 = std::string(75, '\x1a') + std::string(75, '\0');
    const PipeCase cases[] = {
        {"Ctrl-Z inside a title", "Ti\x1atle\n5 6\nlast\n", "[Ti<1A>tle][5 6][last]"},
        {"NUL inside a value", "Title\n5 6\0\0 7\nlast\n"s,
         "[Title][5 -1]" + report("F6101: READ(CON)", "invalid INTEGER")},
        {"a line ending in Ctrl-Z", "Title\n5 6\x1a\r\nlast\n", "[Title][-1 -1]" + CON_END},
        {"a line of Ctrl-Z alone", "Title\n\x1a\nlast\n", "[Title][-1 -1]" + CON_END},
        {"Ctrl-Z and NUL at the very end", "Title\n5 6\nlast\x1a\0\x1a"s,
         "[Title][5 6][last]"},
        {"Ctrl-Z and NUL after the last line", "Title\n5 6\nlast\n\x1a\0"s,
         "[Title][5 6][last]"},
        {"a run of them longer than the buffer inside a line", "Ti" + junk150 + "tle\n5 6\nlast\n",
         "[Ti" + visible(junk150) + "tle][5 6][last]"},
        {"a long line ending in Ctrl-Z", "Title\n5 6\n" + std::string(200, 't') + "\x1a\r\n",
         "[Title][5 6]" + CON_END},
    };
    for (const PipeCase& c : cases) {
        // The same bytes from a file, then from a pipe whose reads end at
        // every place of the input, then at every byte.
        std::vector<std::vector<std::size_t>> breaks{{}};
        for (std::size_t at = 1; at < c.input.size(); ++at) breaks.push_back({at});
        std::vector<std::size_t> everyByte;
        for (std::size_t at = 1; at < c.input.size(); ++at) everyByte.push_back(at);
        breaks.push_back(everyByte);
        for (std::size_t k = 0; k < breaks.size(); ++k) {
            SCOPED_TRACE(std::string(c.what) + (k == 0                   ? ", from a file"
                                                : k + 1 == breaks.size() ? ", a pipe read by byte"
                                                : ", a pipe read up to byte " +
                                                      std::to_string(breaks[k][0])));
            EngineRun run;
            run.platform.standardInput = c.input;
            run.platform.inputIsPipe = k > 0;
            run.platform.inputBreaks = breaks[k];
            std::string log = run([&](RecordIo&) {
                run.readText(KEYBOARD);
                run.readIntegers(KEYBOARD, 2);
                run.readText(KEYBOARD);
            });
            EXPECT_EQ(firstDifference(c.expected, log), "");
        }
    }
}

// ---------------------------------------------------------------------------
// The console

struct TypedCase {
    const char* what;
    bool inputIsTerminal;
    bool outputIsTerminal;
    std::string input;
    std::string expected;
};

// Runs each case's standard input through `reads` on a console of its kind.
template <std::size_t N, typename Reads>
void expectTypedReads(const TypedCase (&cases)[N], Reads reads) {
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run(c.inputIsTerminal, c.outputIsTerminal);
        run.platform.standardInput = c.input;
        std::string log = run([&](RecordIo&) { reads(run); });
        EXPECT_EQ(firstDifference(c.expected, log), "");
    }
}

TEST(RecordInput, ATypedLineHoldsAtMost130Characters) {
    const std::string line130(130, 'k'), line131(131, 'k'), line300(300, 'r');
    const std::string overflow = report("F6407: READ(CON)", "terminal buffer overflow");
    const TypedCase cases[] = {
        {"130 characters", true, true, line130 + "\r\nnext\r\n", "[" + line130 + "][next]"},
        {"130 characters, LF", true, true, line130 + "\nnext\n", "[" + line130 + "][next]"},
        {"131 characters", true, true, line131 + "\r\nnext\r\n", overflow},
        {"131 characters, output redirected", true, false, line131 + "\r\n", overflow},
        {"redirected: 131 characters", false, false, line131 + "\r\nnext\r\n",
         "[" + line131 + "][next]"},
        {"redirected: 300 characters", false, true, line300 + "\r\nnext\r\n",
         "[" + line300 + "][next]"},
    };
    expectTypedReads(cases, [](EngineRun& run) {
        run.readText(CONSOLE_UNIT, 300);
        run.readText(CONSOLE_UNIT, 300);
    });
}

TEST(RecordInput, ATypedLineOfValuesUpToTheLimit) {
    // Values up to the 130th character of a typed line, the last one ending
    // there: 16 values of seven digits and a blank, then "10". One character
    // more is too long a line.
    std::string line;
    for (int v = 1000000; v < 1000016; ++v) line += std::to_string(v) + " ";
    line += "10";
    ASSERT_EQ(line.size(), 130u);
    std::string unread = "-1";
    for (int i = 1; i < 17; ++i) unread += " -1";
    const TypedCase cases[] = {
        // The log shows the values as the line has them.
        {"130 characters", true, true, line + "\r\n7\r\n", "[" + line + "][7]"},
        {"131 characters", true, true, line + "0\r\n7\r\n",
         "[" + unread + "]" + report("F6407: READ(CON)", "terminal buffer overflow")},
    };
    expectTypedReads(cases, [](EngineRun& run) {
        run.readIntegers(KEYBOARD, 17);
        run.readIntegers(KEYBOARD, 1);
    });
}

TEST(RecordInput, ALineTypedWithCtrlZLastEndsTheInput) {
    const TypedCase cases[] = {
        {"before CR LF", true, true, "5\r\n7 8\x1a\r\n9\r\n", "[5][-1]" + CON_END},
        {"before LF", true, true, "5\n7 8\x1a\n9\n", "[5][-1]" + CON_END},
        {"alone", true, true, "\x1a\r\n9\r\n", "[-1]" + CON_END},
        {"output redirected", true, false, "5\n\x1a\n", "[5][-1]" + CON_END},
    };
    expectTypedReads(cases, [](EngineRun& run) {
        for (int i = 0; i < 3; ++i) run.readIntegers(KEYBOARD, 1);
    });
}

TEST(RecordInput, TheEndOfStandardInput) {
    const TypedCase cases[] = {
        {"redirected, empty", false, false, "", "[-1]" + CON_END},
        {"terminal, empty", true, true, "", "[-1]" + CON_END},
        {"redirected, Ctrl-Z", false, false, "\x1a", "[-1]" + CON_END},
        {"redirected, one answer", false, false, "4\r\n", "[4][-1]" + CON_END},
        {"terminal, one answer", true, true, "4\r\n", "[4][-1]" + CON_END},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run(c.inputIsTerminal, c.outputIsTerminal);
        run.platform.standardInput = c.input;
        std::string log = run([&](RecordIo&) {
            run.readIntegers(CONSOLE_UNIT, 1);
            run.readIntegers(CONSOLE_UNIT, 1);
        });
        EXPECT_EQ(firstDifference(c.expected, log), "");
        EXPECT_EQ(run.platform.standardOutput, "");
    }
}

TEST(RecordInput, AReadWithoutItemsStillConsumesALine) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "redirected");
        EngineRun run(terminal, terminal);
        run.platform.standardInput = "skipped\r\nread\r\n";
        EXPECT_EQ(run([&](RecordIo&) {
                      run.readIntegers(CONSOLE_UNIT, 0);
                      run.readText(CONSOLE_UNIT);
                  }),
                  "[][read]");
    }
}

// ---------------------------------------------------------------------------
// Free-format statements: where each READ begins

TEST(RecordInput, EachFreeFormatReadBeginsOnTheLineAfterTheLastOneTouched) {
    EngineRun run;
    run.addFile("data.txt", "1 2\n3\n4 5\n5 6 7 8 9\nN\n");
    EXPECT_EQ(run([&](RecordIo& io) {
                  io.openUnit(9, "data.txt", OpenStatus::OLD);
                  run.readIntegers(9, 3);
                  run.readText(9);
                  run.readIntegers(9, 3);
                  run.readText(9);
              }),
              "[1 2 3][4 5][5 6 7][N]");
}

TEST(RecordInput, AnswersReadAheadFromRedirectedInputStayForTheNextRead) {
    for (bool outputIsTerminal : {false, true}) {
        EngineRun run(false, outputIsTerminal);
        run.platform.standardInput = "3\r\n4\r\n5 6\r\nlast line\r\n";
        std::size_t takenByFirstRead = 0;
        EXPECT_EQ(run([&](RecordIo&) {
                      run.readIntegers(KEYBOARD, 1);
                      takenByFirstRead = run.platform.inputPosition;
                      run.readIntegers(CONSOLE_UNIT, 1);
                      run.readIntegers(0, 2);
                      run.readText(KEYBOARD);
                  }),
                  "[3][4][5 6][last line]");
        EXPECT_EQ(takenByFirstRead, run.platform.standardInput.size());
    }
}

TEST(RecordInput, ASharedTerminalTakesOneTypedLinePerRead) {
    EngineRun run(true, true);
    run.platform.standardInput = "3 9\r\n4\r\n5 6\r\n";
    std::size_t takenByFirstRead = 0;
    EXPECT_EQ(run([&](RecordIo&) {
                  run.readIntegers(CONSOLE_UNIT, 1);
                  takenByFirstRead = run.platform.inputPosition;
                  run.readIntegers(CONSOLE_UNIT, 1);
                  run.readIntegers(CONSOLE_UNIT, 2);
              }),
              "[3][4][5 6]");
    EXPECT_EQ(takenByFirstRead, 5u);
}

}  // namespace
