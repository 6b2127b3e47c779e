// Formatted input: I fields with blank handling and the comma, reversion,
// tabs and moves, slash, the finish of a READ and its no-advance case, A and
// Z editing, and the errors a READ's format raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/format_compiler.h"
#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"
#include "recordio/unit_entry.h"
#include "tests/recordio/engine_run.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::firstDifference;
using peltovar::testing::report;

namespace {

// Elements start with this mark, so that an element no READ reached shows as "?".
constexpr std::int32_t MARK = -999999;

const std::string DATA_END_REPORT = report("F6501: READ(data.txt)", "end of file encountered");

// The shared logged run over a data file, with formatted reads of integers
// and of a text element.
struct EngineRun : peltovar::testing::LoggedRun {
    // A run with the data file data.txt open on unit 9.
    explicit EngineRun(std::string data) { addFile("data.txt", std::move(data)); }
    template <typename Body>
    std::string operator()(Body body) {
        return LoggedRun::operator()([&](RecordIo& started) {
            started.openUnit(9, "data.txt", OpenStatus::OLD);
            body(started);
        });
    }
    // One READ of `count` integers with the format, passed one element per
    // call; logs "[1 2 ?]", also when the READ fails.
    void readIntegers(int unit, std::string_view formatText, int count) {
        std::vector<std::int32_t> values(static_cast<std::size_t>(count), MARK);
        try {
            FormatProgram program = format(formatText);
            for (int i = 0; i < count; ++i) {
                ItemDescriptor item = ItemDescriptor::integer(&values[static_cast<std::size_t>(i)]);
                if (i == 0) io->beginFormattedRead(unit, program, {&item, 1});
                else io->continueFormattedRead({&item, 1});
            }
            if (count == 0) io->beginFormattedRead(unit, program, {});
            io->endFormattedRead();
        } catch (const RunEnded&) {
            logValues(values, MARK);
            throw;
        }
        logValues(values, MARK);
    }
    // One READ of a text element of `length` characters; logs it between markers.
    void readText(int unit, std::string_view formatText, std::int32_t length) {
        std::vector<char> text(static_cast<std::size_t>(length), '?');
        ItemDescriptor item = ItemDescriptor::text(text.data(), length);
        io->beginFormattedRead(unit, format(formatText), {&item, 1});
        io->endFormattedRead();
        log += "[" + std::string(text.begin(), text.end()) + "]";
    }
};

// A record of 32,010 columns, blank but for "    7    3" from column `at` (from 0).
std::string marked(std::size_t at) {
    std::string record(32010, ' ');
    record.replace(at, 10, "    7    3");
    return record + "\r\n";
}

std::string runIntegers(const std::string& data, const std::string& format, int count) {
    EngineRun run(data);
    return run([&](RecordIo&) { run.readIntegers(9, format, count); });
}

// ---------------------------------------------------------------------------
// I fields

struct FieldCase {
    const char* line;  // the record, without its line end
    int count;
    const char* blanksIgnored;  // (I4), or (2I4) for two elements
    const char* blanksZero;     // the same after BZ
};

TEST(FormattedInput, IntegerFieldsAndBlankHandling) {
    const std::string invalid = report("F6101: READ(data.txt)", "invalid INTEGER");
    const FieldCase cases[] = {
        {"    ", 1, "[0]", "[0]"},
        {"  12", 1, "[12]", "[12]"},
        {"12  ", 1, "[12]", "[1200]"},
        {"1 2", 1, "[12]", "[102]"},
        {"-  7", 1, "[-7]", "[-7]"},
        {"-   ", 1, "[0]", "[0]"},
        {"-", 1, "[0]", "[0]"},
        {"12.5", 1, nullptr, nullptr},
        {"12", 1, "[12]", "[12]"},
        {"", 1, "[0]", "[0]"},
        {"1,23", 2, "[1 23]", "[1 23]"},
        {"1234567", 2, "[1234 567]", "[1234 567]"},
        {",,12", 2, "[0 0]", "[0 0]"},
        {"\t 12", 1, "[12]", "[12]"},
        {"12\t ", 1, "[12]", "[1200]"},
        {"+012", 1, "[12]", "[12]"},
        {"0016", 1, "[16]", "[16]"},
        {"16#F", 1, "[15]", "[15]"},
        {"3E2 ", 1, nullptr, nullptr},
        {"12  \r34", 2, "[12 0]", "[1200 0]"},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string("[") + c.line + "]");
        const std::string data = std::string(c.line) + "\r\nnext\r\n";
        const std::string repeat = c.count == 1 ? "" : std::to_string(c.count);
        const std::string failed = "[?]" + invalid;
        EXPECT_EQ(runIntegers(data, "(" + repeat + "I4)", c.count),
                  c.blanksIgnored ? c.blanksIgnored : failed);
        EXPECT_EQ(runIntegers(data, "(BZ," + repeat + "I4)", c.count),
                  c.blanksZero ? c.blanksZero : failed);
    }
}

TEST(FormattedInput, BlankModeSetInTheFormatHoldsForTheRestOfTheStatement) {
    EXPECT_EQ(runIntegers("1   1   1   \r\n", "(I4,BZ,I4,BN,I4)", 3), "[1 1000 1]");
    // The mode does not carry over to the next statement.
    EngineRun run("1   \r\n1   \r\n");
    EXPECT_EQ(run([&](RecordIo&) {
                  run.readIntegers(9, "(BZ,I4)", 1);
                  run.readIntegers(9, "(I4)", 1);
              }),
              "[1000][1]");
}

// ---------------------------------------------------------------------------
// Records, reversion and moves

std::string fields(std::initializer_list<int> values, int width = 4) {
    std::string line;
    char field[16];
    for (int v : values) {
        std::snprintf(field, sizeof field, "%*d", width, v);
        line += field;
    }
    return line;
}

struct RowCase {
    const char* format;
    std::string data;
    int count;
    std::string expected;  // the row, then the next line read with (A)
};

TEST(FormattedInput, RecordsReversionAndMoves) {
    const std::string ten = fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const std::string eleven = fields({11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    const RowCase cases[] = {
        {"(3I4)", fields({1, 2, 3, 9}) + "\n" + fields({4, 5, 6}) + "\nnext\n", 5,
         "[1 2 3 4 5][next]"},
        {"(10I4/10I4)", ten + "\n" + eleven + "\nnext\n", 20,
         "[1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20][next]"},
        {"(10I4)", ten + "\n" + eleven + "\nnext\n", 11, "[1 2 3 4 5 6 7 8 9 10 11][next]"},
        {"(I3,T1,I3)", " 42\nnext\n", 2, "[42 42][next]"},
        {"(I2,TL1,I2)", "1234\nnext\n", 2, "[12 23][next]"},
        {"(T3,I2,T1,I2)", "1234\nnext\n", 2, "[34 12][next]"},
        {"(5X,10I3)", "xxxxx  1  2  3  4  5  6  7  8  9 10\nnext\n", 10,
         "[1 2 3 4 5 6 7 8 9 10][next]"},
        {"(10(I3,1X))", "  1   2   3   4   5   6   7   8   9  10\nnext\n", 10,
         "[1 2 3 4 5 6 7 8 9 10][next]"},
        // Moves one after another add up.
        {"(TR1,TR1,I2)", "xx34\nnext\n", 1, "[34][next]"},
        {"(T5,TL2,I2)", "123456\nnext\n", 1, "[34][next]"},
        {"(2X,T2,I2)", "123456\nnext\n", 1, "[23][next]"},
        // A move past the end of the record stays at its end: the fields after
        // it are empty.
        {"(T10,I2)", "12345\nnext\n", 1, "[0][next]"},
        {"(5X,I2,I2)", "abc\nnext\n", 2, "[0 0][next]"},
        {"(I2,8X,I2,TL4,I2)", "12\nnext\n", 3, "[12 0 12][next]"},
        // A pending move is dropped by a slash and by reversion.
        {"(I2,5X/I2)", "12abcdef\n34\nnext\n", 2, "[12 34][next]"},
        {"(I2,3X)", "12\n34\nnext\n", 2, "[12 34][next]"},
        // (I0): nothing taken, and each element after the first follows a reversion.
        {"(I0)", "1\n2\n3\n4\n", 3, "[0 0 0][4   ]"},
        {"((2X),I5)", "ab   12\ncd   34\nnext\n", 2, "[12 34][next]"},
        // The finish runs through slashes: a record is skipped for each.
        {"(I2//)", "12\nskipped\nskipped too\nnext\n", 1, "[12][next]"},
        {"(I2,:/)", "12\nnext\n", 1, "[12][next]"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.format);
        EngineRun run(c.data);
        EXPECT_EQ(firstDifference(c.expected, run([&](RecordIo&) {
                                      run.readIntegers(9, c.format, c.count);
                                      run.readText(9, "(A4)", 4);
                                  })),
                  "");
    }
}

// An I field that lies in the unit's buffer is converted as it is scanned
// there. The cases are fields at the edges of that way, read once as the file's
// first record and once after a first record with lines after them, so that
// the field lies in the buffer with room to spare.
TEST(FormattedInput, IntegerFieldsScannedInPlace) {
    const std::string invalid = report("F6101: READ(data.txt)", "invalid INTEGER");
    const std::string overflow = report("F6100: READ(data.txt)", "INTEGER overflow on input");
    const RowCase cases[] = {
        {"(I10)", "2147483647\n", 1, "[2147483647]"},
        {"(I10)", "2147483648\n", 1, "[?]" + overflow},
        {"(I11)", "-2147483647\n", 1, "[-2147483647]"},
        {"(I11)", "-2147483648\n", 1, "[-2147483648]"},
        {"(I11)", "-2147483649\n", 1, "[?]" + overflow},
        {"(I11)", "+2147483648\n", 1, "[?]" + overflow},
        {"(I12)", "-214748 3648\n", 1, "[-2147483648]"},
        {"(I18)", "999999999999999999\n", 1, "[?]" + overflow},
        {"(I18)", "000000000000000042\n", 1, "[42]"},
        {"(I19)", "0000000000000000042\n", 1, "[42]"},
        {"(I19)", "   -00000000000042\n", 1, "[-42]"},
        // A sign counts only before anything of the text is kept; leading
        // zeros and blanks keep nothing.
        {"(I4)", "0-5 \n", 1, "[-5]"},
        {"(I4)", "00+5\n", 1, "[5]"},
        {"(I4)", " -0 \n", 1, "[0]"},
        {"(I4)", "  - \n", 1, "[0]"},
        {"(I4)", "+-5 \n", 1, "[?]" + invalid},
        {"(I4)", "5-  \n", 1, "[?]" + invalid},
        {"(I4)", "-0-5\n", 1, "[?]" + invalid},
        {"(I4)", "1x  \n", 1, "[?]" + invalid},
        {"(BZ,I4)", " 1 2\n", 1, "[102]"},
        {"(BZ,I4)", "1\t  \n", 1, "[1000]"},
        {"(BZ,I4)", "  -7\n", 1, "[-7]"},
        {"(BZ,I4)", "0 -7\n", 1, "[-7]"},
        {"(BZ,I4)", "1 -7\n", 1, "[?]" + invalid},
        {"(BZ,I10)", "1         \n", 1, "[1000000000]"},
        {"(BZ,I11)", "1          \n", 1, "[?]" + overflow},
        // A comma ends a field and is taken with it; a line end ends it and is not.
        {"(3I4)", "1,23,456\n", 3, "[1 23 456]"},
        {"(3I4)", ",,\n", 3, "[0 0 0]"},
        {"(3I4)", "  12  3\nnext\n", 3, "[12 3 0]"},
        {"(3I4)", "  12\r  99\nnext\n", 3, "[12 0 0]"},
        {"(2I9)", "       12\n       34\n", 2, "[12 0]"},
        {"(2I3)", "", 2, "[? ?]" + DATA_END_REPORT},
        {"(I6)", "  12.5\n", 1, "[?]" + invalid},
        {"(I6)", ".   12\n", 1, "[?]" + invalid},
        {"(I6)", "\x1a   12\n", 1, "[?]" + invalid},
        {"(I6)", "  #FF \n", 1, "[255]"},
        {"(I6)", "  16#F\n", 1, "[15]"},
        {"(I6)", "  1E2 \n", 1, "[?]" + invalid},
        {"(I8)", " 1 2 3 4\n", 1, "[1234]"},
        {"(BZ,I8)", " 1 2 3 4\n", 1, "[1020304]"},
        {"(2I16)", "99999999999999991234567890123456\n", 2, "[? ?]" + overflow},
        {"(I16)", "0000002147483647\n", 1, "[2147483647]"},
        {"(I17)", "00000002147483647\n", 1, "[2147483647]"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.format + std::string(" [") + c.data + "]");
        EXPECT_EQ(firstDifference(c.expected, runIntegers(c.data, c.format, c.count)), "");
        if (c.data.empty()) continue;
        EngineRun run("7\n" + c.data + "following line\n");
        const std::string log = run([&](RecordIo&) {
            run.readIntegers(9, "(I1)", 1);
            run.readIntegers(9, c.format, c.count);
        });
        EXPECT_EQ(firstDifference("[7]" + c.expected, log), "");
    }
}

TEST(FormattedInput, NarrowIntegerElementsTakeOnlyValuesThatFit) {
    struct Narrow {
        std::int32_t size;
        const char* line;
        std::int32_t value;  // 0 and an error for a value that does not fit
    };
    const Narrow cases[] = {
        {1, " 127", 127}, {1, "-128", -128}, {1, " 128", 0}, {1, "16#FF", 0},
        {2, "-32768", -32768}, {2, " 32767", 32767}, {2, " 32768", 0},
    };
    for (const Narrow& c : cases) {
        SCOPED_TRACE(c.line);
        EngineRun run(std::string(c.line) + "\n");
        std::int32_t stored = 0;
        std::string log = run([&](RecordIo& io) {
            std::int16_t half = 0;
            std::int8_t byte = 0;
            void* address = c.size == 1 ? static_cast<void*>(&byte) : static_cast<void*>(&half);
            const ItemDescriptor item{ElementType::integer, address, c.size, 1};
            io.beginFormattedRead(9, run.format("(I6)"), {&item, 1});
            io.endFormattedRead();
            stored = c.size == 1 ? byte : half;
        });
        if (c.value != 0) {
            EXPECT_EQ(log, "");
            EXPECT_EQ(stored, c.value);
        } else {
            EXPECT_EQ(log, report("F6100: READ(data.txt)", "INTEGER overflow on input"));
        }
    }
}

TEST(FormattedInput, IntegerFieldsAcrossTheEndsOfBlocks) {
    // Rows of (20I6) from every place around the end of the first 1,024-byte
    // block, the last one without its line end.
    std::string rows;
    std::string expected = "[]";
    for (int row = 0; row < 3; ++row) {
        std::string shown;
        for (int column = 0; column < 20; ++column) {
            const int value = (row % 2 == 0 ? 1 : -1) * (row * 1000 + column * 37);
            char field[8];
            std::snprintf(field, sizeof field, "%6d", value);
            rows += field;
            shown += (column == 0 ? "" : " ") + std::to_string(value);
        }
        rows += row == 0 ? "\r\n" : row == 1 ? "\n" : "";
        expected += "[" + shown + "]";
    }
    for (std::size_t offset = 1000; offset <= 1030; ++offset) {
        SCOPED_TRACE("rows from byte " + std::to_string(offset));
        EngineRun run(std::string(offset - 1, ' ') + "\n" + rows);
        std::string log = run([&](RecordIo&) {
            run.readIntegers(9, "(I6)", 0);
            for (int row = 0; row < 3; ++row) run.readIntegers(9, "(20I6)", 20);
        });
        EXPECT_EQ(firstDifference(expected, log), "");
    }
}

TEST(FormattedInput, AFileOfExactlyOneBlockWithoutAFinalLineEnd) {
    // The last field ends at byte 1,024 of the file, or at 1,023 before its
    // CR: the reader supplies the line end after the full block.
    for (const std::string end : {"", "\r"}) {
        SCOPED_TRACE(end.empty() ? "no line end" : "CR");
        const std::string fields = "   127   885" + end;
        const std::string data = std::string(1024 - fields.size() - 1, ' ') + "\n" + fields;
        ASSERT_EQ(data.size(), 1024u);
        EngineRun run(data);
        EXPECT_EQ(firstDifference("[][127 885][? ?]" + DATA_END_REPORT, run([&](RecordIo&) {
                                      run.readIntegers(9, "(I6)", 0);
                                      run.readIntegers(9, "(2I6)", 2);
                                      run.readIntegers(9, "(2I6)", 2);
                                  })),
                  "");
    }
}

TEST(FormattedInput, AMoveLeftRereadsFieldsTakenInPlace) {
    const RowCase cases[] = {
        {"(I3,I3,TL6,I6)", "  1  2\nnext\n", 3, "[1 2 12]"},
        {"(6I1,T1,I6)", "123456\nnext\n", 7, "[1 2 3 4 5 6 123456]"},
        {"(2I9,T3,I4)", "       12       34\nnext\n", 3, "[12 34 0]"},
        {"(I2,I2,T2,I2)", "1,23\nnext\n", 3, "[1 23 0]"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.format);
        EngineRun run(c.data);
        EXPECT_EQ(firstDifference(c.expected + "[next]", run([&](RecordIo&) {
                                      run.readIntegers(9, c.format, c.count);
                                      run.readText(9, "(A4)", 4);
                                  })),
                  "");
    }
    // Fields taken in place past the end of a block: a move back into that
    // block has to read the file again, and a comma there is refused. Within
    // the block the comma ends the field's text. The fields' line begins at
    // byte 1,300, 748 bytes before the end of the second block; the fields
    // begin after its first three or four columns, so that one of them does
    // or does not begin the third block. A first READ of a long line gives
    // the record room for such lines.
    const std::string commaRefused =
        report("F6408: READ(data.txt)", "comma delimiter disabled after left repositioning");
    const std::string start = std::string(1100, ' ') + "\n" + std::string(198, ' ') + "\n";
    for (const std::string first : {"1,2", "1,2 "}) {
        for (const int fields : {200, 248, 249, 300}) {
            SCOPED_TRACE("[" + first + "] and " + std::to_string(fields) + " fields");
            const std::string line =
                first + std::string(static_cast<std::size_t>(fields) * 3, ' ') + "\r\nnext\n";
            const std::string format = "(T" + std::to_string(first.size() + 1) + "," +
                                       std::to_string(fields) + "I3,T1,I3)";
            std::string zeros;
            for (int i = 0; i < fields; ++i) zeros += "0 ";
            const bool pastTheBlock = first.size() + static_cast<std::size_t>(fields) * 3 > 748;
            EngineRun run(start + line);
            const std::string log = run([&](RecordIo&) {
                run.readIntegers(9, "(I1100)", 1);
                run.readIntegers(9, "(I1)", 0);
                run.readIntegers(9, format, fields + 1);
            });
            EXPECT_EQ(firstDifference("[0][]" + (pastTheBlock ? "[" + zeros + "?]" + commaRefused
                                                               : "[" + zeros + "1]"),
                                      log),
                      "");
        }
    }
}

TEST(FormattedInput, AfterAMoveLeftFieldsTakeTheirWholeWidth) {
    // Not positioned: the comma ends the field and the next one starts after it.
    EXPECT_EQ(runIntegers("1,2345\r\n", "(I3,I2)", 2), "[1 23]");
    // Positioned (a move to the left came first): the comma ends the text, but
    // the next field starts after the whole width.
    EXPECT_EQ(runIntegers("1,2345\r\n", "(T3,T1,I3,I2)", 2), "[1 34]");
    EXPECT_EQ(runIntegers("1,2345\r\n", "(TL1,I3,I2)", 2), "[1 34]");
    // A comma after a move back into a part of the record that had to be read
    // again from the file.
    std::string line = "1,2" + std::string(1096, 'x') + "5\r\n";
    EXPECT_EQ(runIntegers(line, "(T1100,I1,T1,I3)", 2),
              "[5 ?]" + report("F6408: READ(data.txt)",
                               "comma delimiter disabled after left repositioning"));
    EXPECT_EQ(runIntegers("1 2" + std::string(1096, 'x') + "5\r\n", "(T1100,I1,T1,I3)", 2),
              "[5 12]");
}

// Where the record's block in the unit's buffer begins after a refill that
// brings `k` of the record's characters and then its line end (k = 0: the
// line end alone). After a move left, a comma in a numeric field is refused
// before the block's first column and ends the field's text from there on.
// A file's first block is its buffer's 1,024 bytes; a pipe's is what has
// arrived, here the first 100 bytes.
TEST(FormattedInput, ARecordsBlockBeginsAtEachRefillAlsoOneThatBringsOnlyItsLineEnd) {
    for (const bool pipe : {false, true}) {
        const std::size_t first = pipe ? 100 : FILE_BUFFER_SIZE;
        const std::string refused =
            report(pipe ? "F6408: READ(CON)" : "F6408: READ(data.txt)",
                   "comma delimiter disabled after left repositioning");
        for (const std::string lineEnd : {"\r\n", "\n"}) {
            for (const std::size_t k : {0, 1, 2}) {
                // The record's columns from 0; a comma in column c, when the
                // record has one, read again after the second block came in.
                for (std::size_t c = first - 2; c <= first + k; ++c) {
                    std::string record(first + k, ' ');
                    const bool comma = c < record.size();
                    if (comma) record[c] = ',';
                    SCOPED_TRACE(std::string(pipe ? "pipe" : "file") +
                                 (lineEnd.size() == 2 ? " CR LF" : " LF") + ", k " +
                                 std::to_string(k) + ", column " + std::to_string(c));
                    peltovar::testing::LoggedRun run;
                    const std::string data = record + lineEnd + "next\n";
                    if (pipe) {
                        run.platform.standardInput = data;
                        run.platform.inputIsPipe = true;
                        run.platform.inputBreaks = {first};
                    } else {
                        run.addFile("data.txt", data);
                    }
                    const std::string format = "(T" + std::to_string(first + 1) + ",I9,T" +
                                               std::to_string(c + 1) + ",I1)";
                    std::int32_t values[2] = {MARK, MARK};
                    const std::string log = run([&](RecordIo& io) {
                        if (!pipe) io.openUnit(9, "data.txt", OpenStatus::OLD);
                        const ItemDescriptor item = ItemDescriptor::integer(values, 2);
                        const FormatProgram program = run.format(format);
                        io.beginFormattedRead(pipe ? 5 : 9, program, {&item, 1});
                        io.endFormattedRead();
                        run.logValues({values[0], values[1]}, MARK);
                    });
                    // The block begins at column `first`.
                    EXPECT_EQ(log, comma && c < first ? refused : "[0 0]");
                }
            }
        }
    }
}

TEST(FormattedInput, ANoAdvanceFinishLeavesTheRestOfAFileRecordForTheNextRead) {
    const std::string line = fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EngineRun run(line + "\r\nnext\r\n");
    EXPECT_EQ(run([&](RecordIo&) {
                  run.readIntegers(9, "(5I4,\\)", 5);
                  run.readIntegers(9, "(5I4,\\)", 5);
                  run.readText(9, "(A4)", 4);
              }),
              "[1 2 3 4 5][6 7 8 9 10][    ]");
    // Columns of the second READ count from where it began.
    EngineRun tabbed(line + "\r\nnext\r\n");
    EXPECT_EQ(tabbed([&](RecordIo&) {
                  tabbed.readIntegers(9, "(I4,\\)", 1);
                  tabbed.readIntegers(9, "(T5,I4)", 1);
                  tabbed.readText(9, "(A4)", 4);
              }),
              "[1][3][next]");
}

TEST(FormattedInput, AfterANoAdvanceFinishTheNextReadGoesOnFromTheCurrentColumn) {
    // Each column's digit is its number modulo 10: 0123456789 0123...
    std::string digits;
    for (int i = 0; i < 1300; ++i) digits += static_cast<char>('0' + i % 10);
    struct MoveCase {
        const char* format;
        std::string line;
        std::string expected;  // two READs with the format, then one with (A4)
    };
    const MoveCase cases[] = {
        // A move to the left re-reads; the next READ begins after the last
        // character read, not after the rightmost one.
        {"(I4,TL3,I2,\\)", "12345678", "[1234 23][4567 56][78  ]"},
        {"(T3,I2,T1,I1,\\)", "12345678", "[34 1][45 2][3456]"},
        // What is read again lies before the buffer's block.
        {"(T1100,I2,T1,I2,\\)", digits, "[90 1][12 23][4567]"},
        {"(T1050,I2,TL1052,I2,\\)", digits, "[90 1][12 23][4567]"},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.format);
        EngineRun run(c.line + "\r\nnext\r\n");
        EXPECT_EQ(firstDifference(c.expected, run([&](RecordIo&) {
                                      run.readIntegers(9, c.format, 2);
                                      run.readIntegers(9, c.format, 2);
                                      run.readText(9, "(A4)", 4);
                                  })),
                  "");
    }
}

TEST(FormattedInput, OnTheConsoleANoAdvanceFinishStillSkipsTheLine) {
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "redirected");
        EngineRun run("");
        run.platform.inputIsTerminal = terminal;
        run.platform.outputIsTerminal = terminal;
        run.platform.standardInput = fields({1, 2, 3, 4, 5, 6}) + "\r\n   7\r\n";
        EXPECT_EQ(run([&](RecordIo&) {
                      run.readIntegers(CONSOLE_UNIT, "(5I4,\\)", 5);
                      run.readIntegers(CONSOLE_UNIT, "(I4)", 1);
                  }),
                  "[1 2 3 4 5][7]");
    }
}

// ---------------------------------------------------------------------------
// Errors raised by the format of a READ

TEST(FormattedInput, ErrorsOfTheFormat) {
    const RowCase cases[] = {
        {"(I5,'x')", "   12   13\n", 2,
         "[12 ?]" + report("F6509: READ(data.txt)",
                           "H or apostrophe edit descriptor illegal on input")},
        {"(I5,'x')", "   12   13\n", 1,
         "[12]" + report("F6509: READ(data.txt)",
                         "H or apostrophe edit descriptor illegal on input")},
        {"(3HABC,I5)", "   12\n", 1,
         "[?]" + report("F6509: READ(data.txt)",
                        "H or apostrophe edit descriptor illegal on input")},
        {"(I3,(2X))", "  1  2\n", 2,
         "[1 ?]" + report("F6207: READ(data.txt)", "I edit descriptor expected for INTEGER")},
        {"(F8.2)", "    1.00\n", 1,
         "[?]" + report("F6207: READ(data.txt)", "I edit descriptor expected for INTEGER")},
        {"(L2)", " T\n", 1,
         "[?]" + report("F6207: READ(data.txt)", "I edit descriptor expected for INTEGER")},
        {"(5I3,Q)", "  1  2  3\nnext\n", 3, "[1 2 3]"},
        {"(3I3,Q)", "  1  2  3\nnext\n", 3,
         "[1 2 3]" + report("F6989: READ(data.txt)", "unexpected character in format")},
        {"(I3,I3.5)", "  1  2\n", 2,
         "[1 ?]" + report("F6990: READ(data.txt)",
                          "M field exceeds W field in I edit descriptor")},
        {"(F8)", "  1\n", 1,
         "[?]" + report("F6987: READ(data.txt)", "'.' expected in format")},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.format + std::string(" with ") + std::to_string(c.count));
        EXPECT_EQ(firstDifference(c.expected, runIntegers(c.data, c.format, c.count)), "");
    }
}

TEST(FormattedInput, ACharacterElementNeedsA) {
    EngineRun run("abc\r\n");
    EXPECT_EQ(run([&](RecordIo&) { run.readText(9, "(I3)", 3); }),
              report("F6205: READ(data.txt)", "A edit descriptor expected for CHARACTER"));
}

// ---------------------------------------------------------------------------
// A and Z editing

struct TextCase {
    const char* format;
    std::int32_t length;
    std::string line;
    std::string expected;
};

TEST(FormattedInput, AEditingOfAnswers) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string long100 = letters + letters.substr(0, 38);
    const TextCase cases[] = {
        {"(A)", 80, long100, "[" + long100.substr(0, 80) + "]"},
        {"(A)", 80, "Job title", "[Job title" + std::string(71, ' ') + "]"},
        {"(A)", 40, long100, "[" + long100.substr(0, 40) + "]"},
        {"(A)", 40, "  (20I4)", "[  (20I4)" + std::string(32, ' ') + "]"},
        {"(A)", 40, "", "[" + std::string(40, ' ') + "]"},
        {"(A)", 10, "ab\rcdefgh", "[ab        ]"},
        // A width above the length skips the first characters; below it,
        // blank-fills the rest.
        {"(A12)", 10, long100, "[" + long100.substr(2, 10) + "]"},
        {"(A4)", 10, long100, "[abcd      ]"},
        {"(A12)", 10, "abc", "[c         ]"},
        {"(A12)", 10, "abcdef", "[cdef      ]"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.line);
        for (bool console : {false, true}) {
            EngineRun run(c.line + "\r\nnext\r\n");
            run.platform.standardInput = c.line + "\r\nnext\r\n";
            const int unit = console ? CONSOLE_UNIT : 9;
            EXPECT_EQ(run([&](RecordIo&) {
                          run.readText(unit, c.format, c.length);
                          run.readText(unit, "(A4)", 4);
                      }),
                      c.expected + "[next]");
        }
    }
}

TEST(FormattedInput, AEditingOfAnInteger) {
    std::int32_t value = 0;
    EngineRun run("AB\r\n");
    run([&](RecordIo& io) {
        ItemDescriptor item = ItemDescriptor::integer(&value);
        io.beginFormattedRead(9, run.formats.emplace_back(compileFormat("(A)")), {&item, 1});
        io.endFormattedRead();
    });
    const char expected[4] = {'A', 'B', ' ', ' '};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&value), 4), std::string(expected, 4));
}

// Groups that only move: their passes add up, however many there are.
TEST(FormattedInput, RepeatedMoveGroups) {
    const RowCase cases[] = {
        {"(3(2X),I1)", "1234567\n", 1, "[7]"},
        {"(2(1X,TL1,2X),I1)", "123456\n", 1, "[5]"},
        {"(2(2(1X)),I1)", "123456\n", 1, "[5]"},
        // A move far past the end of the record leaves the field empty; every
        // element after the first reverts to the group and takes a new record.
        {"(2000000000(1X),I3)", "  5  6\n  7  8\n", 2, "[0 0]"},
        {"(2000000000(2000000000X),I3)", "  5\n", 1, "[0]"},
        // Moves left too: every pass is made, a move left stopping at the
        // first column.
        {"(T32000,22000(TL1,BN),I5,I5)", marked(9999), 2, "[7 3]"},
        {"(T32000,25000(TR2,TL3),I5,I5)", marked(6999), 2, "[7 3]"},
        {"(T32000,21999(TL1),I5,I5)", marked(10000), 2, "[7 3]"},
        {"(I5,2000000000(TL1),I5)", "    5    6\n", 2, "[5 5]"},
        {"(I5,2000000000(2000000000(TL1,2X)),TL5,I5)", "    5    6\n", 2, "[5 0]"},
        {"(I5,2000000000(TL3,TR2),I5)", "    5    6\n", 2, "[5 5]"},
        {"(2000000000(TR3,T5,TR2),I2,I2)", "1234567890\n", 2, "[78 90]"},
        {"(T8,2000000000(TL3,TR5),TL2000000000,TL2000000003,I2,I2)", "1234567890\n", 2,
         "[56 78]"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(runIntegers(c.data, c.format, c.count), c.expected);
    }
}

// A group of moves and modes reads as its passes written out one after another.
TEST(FormattedInput, AGroupOfMovesReadsAsItsPassesWrittenOut) {
    std::string record;
    for (int i = 0; i < 60; ++i) record += static_cast<char>('0' + i % 10);
    record.replace(33, 4, " 1 2");
    const char* const bodies[] = {
        "TL1,BN",     "TR2,TL3",    "TL3,TR2",          "TL5,TR6",    "TR1,TL1",
        "TL1,2X",     "2(TL1),TR1", "3(TR2,TL3),TR1",   "T5,TR2",     "TR3,T10,TL1",
        "TL40,TR7",   "BZ,TL2,SP",  "2(TL2,T9)",        "TR4,2(TL3)", "BN,2(BZ,TR1),TL3",
        "2(TL5,TR6)", "TL9,3(TL4,TR5)", "2(3(TL2,TR3),TL7)"};
    for (const char* const body : bodies) {
        for (const char* const start : {"T1", "T4", "T36", "T40,TL1"}) {
            for (const int passes : {1, 2, 3, 7, 25}) {
                std::string written;
                for (int i = 0; i < passes; ++i) written += std::string(",") + body;
                const std::string grouped = "(" + std::string(start) + "," +
                                            std::to_string(passes) + "(" + body + "),I2,I2)";
                SCOPED_TRACE(grouped);
                EXPECT_EQ(runIntegers(record + "\n", grouped, 2),
                          runIntegers(record + "\n", "(" + std::string(start) + written + ",I2,I2)",
                                      2));
            }
        }
    }
}

TEST(FormattedInput, ZEditing) {
    const std::string illegal =
        report("F6510: READ(data.txt)", "illegal character in hexadecimal input");
    const RowCase cases[] = {
        {"(Z8)", "0000001F\n", 1, "[31]"},
        {"(Z8)", "1f\n", 1, "[31]"},
        {"(Z8)", "  1F\n", 1, "[31]"},
        {"(Z4)", "1 F \n", 1, "[4336]"},
        {"(Z8)", "FFFFFFFF\n", 1, "[-1]"},
        {"(Z8)", "7fffFFFF\n", 1, "[2147483647]"},
        {"(Z10)", "123456789A\n", 1, "[878082202]"},
        // Only the rightmost eight characters are the value's digits.
        {"(Z10)", "xy3456789A\n", 1, "[878082202]"},
        {"(2Z2)", "1,A\n", 2, "[1 10]"},
        // What the failing element holds is of no account: the run ends.
        {"(Z8)", "12G4\n", 1, illegal},
        {"(Z8)", "-1\n", 1, illegal},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.data);
        std::string log = runIntegers(c.data, c.format, c.count);
        if (c.expected[0] != '[') log.erase(0, log.find(']') + 1);
        EXPECT_EQ(log, c.expected);
    }
}

}  // namespace
