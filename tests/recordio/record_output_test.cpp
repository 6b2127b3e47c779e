// Record output: carriage control on the console, the console's line state
// around reads, record ends on files, positioned writing with T and TL, and
// records copied to further units.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"
#include "tests/recordio/engine_run.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::firstDifference;
using peltovar::testing::repeated;
using peltovar::testing::STOP_TAIL;

namespace {

using Item = std::variant<std::int32_t, double, std::string>;

// The shared run, with writes of mixed items and reads of console lines.
struct EngineRun : peltovar::testing::EngineRun {
    // Makes one WRITE statement of the items, handing each over by the type its variant holds. The
    // begin, put and end calls must come in this order. The items may outnumber the format's
    // descriptors: the format then starts over in a new record, so four texts under (A, TL3, A)
    // give two records.
    void write(int unit, std::string_view formatText, const std::vector<Item>& items) {
        io->beginWrite(unit, format(formatText));
        for (const Item& item : items) {
            if (auto* i = std::get_if<std::int32_t>(&item)) io->putInteger(*i);
            else if (auto* d = std::get_if<double>(&item)) io->putDouble(*d);
            else io->putText(std::get<std::string>(item));
        }
        io->endWrite();
    }
    // A READ of one line of text from the console, with (A).
    std::string readLine() {
        // The array gets no terminating NUL, so the string below is built from its full 40
        // characters, and a shorter answer shows as text followed by blanks.
        char text[40];
        ItemDescriptor item = ItemDescriptor::text(text, 40);
        io->beginFormattedRead(CONSOLE_UNIT, format("(A)"), {&item, 1});
        io->endFormattedRead();
        std::string line(text, 40);
        // For a line of blanks the search gives npos, and npos + 1 wraps to 0, so the result is
        // the empty string.
        return line.substr(0, line.find_last_not_of(' ') + 1);
    }
};

// A console record: its text, and whether it is left open by the backslash.
struct ConsoleRecord {
    std::string text;
    bool leftOpen = false;
};

struct CarriageCase {
    const char* what;
    std::vector<ConsoleRecord> records;
    std::string expected;  // standard output before the stop's own text
};

// Two runs that must end alike: the same console output, standard error and
// `files`, byte for byte.
void expectSameEnds(EngineRun& a, EngineRun& b, std::initializer_list<const char*> files) {
    EXPECT_EQ(firstDifference(a.platform.standardOutput, b.platform.standardOutput), "");
    EXPECT_EQ(firstDifference(a.platform.standardError, b.platform.standardError), "");
    for (const char* name : files) EXPECT_EQ(firstDifference(a.file(name), b.file(name)), "") << name;
}

TEST(RecordOutput, CarriageControlOnTheConsole) {
    const std::string formFeed = "\r\n\x0c\x08 \r";
    const CarriageCase cases[] = {
        {"first record of the run", {{" first"}}, "first"},
        {"blank", {{" a"}, {" b"}}, "a\r\nb"},
        {"zero first", {{"0a"}}, "\r\na"},
        {"zero", {{" a"}, {"0b"}}, "a\r\n\r\nb"},
        {"one first", {{"1a"}}, formFeed + "a"},
        {"one", {{" a"}, {"1b"}}, "a" + formFeed + "b"},
        {"plus first", {{"+a"}}, "\ra"},
        {"plus", {{" a"}, {"+b"}}, "a\rb"},
        {"slash first", {{"/a"}}, "a"},
        {"slash", {{" a"}, {"/b"}}, "a\r\nb"},
        {"rule character", {{" a"}, {"\xC4\xC4\xC4"}}, "a\r\n\xC4\xC4"},
        {"empty record first", {{""}, {" b"}}, "\r\nb"},
        {"empty record", {{" a"}, {""}, {" c"}}, "a\r\n\r\nc"},
        {"empty records past the console's collected block",
         [] {
             std::vector<ConsoleRecord> records{{" a"}};
             records.resize(40001);
             records.push_back({" z"});
             return records;
         }(),
         "a" + repeated("\r\n", 40001) + "z"},
        {"left open", {{" Name? ", true}, {" next"}}, "Name?  next"},
        {"left open, then a control character", {{" Name? ", true}, {"0b"}}, "Name? 0b"},
        {"left open, then an empty record", {{" a", true}, {""}}, "a "},
        {"several left open", {{" a", true}, {" b", true}, {" c"}}, "a b c"},
        {"long record", {{"0" + std::string(300, 'x')}}, "\r\n" + std::string(300, 'x')},
    };
    for (const CarriageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run;
        int status = run([&](RecordIo&) {
            for (const ConsoleRecord& r : c.records) run.record(6, r.text, r.leftOpen);
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(firstDifference(c.expected + STOP_TAIL, run.platform.standardOutput), "");
    }
}

// The open line belongs to the console, not to the unit number. " star" and " zero" follow open
// records, so their blanks are printed; " zero" closes its record, so the plus after it is control
// again and becomes a CR.
TEST(RecordOutput, ConsoleUnitNumbersShareOneLine) {
    EngineRun run;
    run([&](RecordIo&) {
        run.record(6, " six", true);
        run.record(CONSOLE_UNIT, " star", true);
        run.record(0, " zero");
        run.record(6, "+over");
    });
    EXPECT_EQ(run.platform.standardOutput, "six star zero\rover" + STOP_TAIL);
}

struct ConsoleKind {
    const char* what;
    bool inputIsTerminal;
    bool outputIsTerminal;
};

// Every combination except both ends being terminals, the one case where the typed line end also
// moves the output line.
const ConsoleKind TWO_ENTRIES[] = {
    {"both redirected", false, false},
    {"input redirected", false, true},
    {"output redirected", true, false},
};

// The blank of " Hello" is consumed as control although the prompt was left open, and no CR LF is
// sent: the answer's line end has put the console at the start of a line. Standard output holds
// only what the program wrote, hence "Name? Hello".
TEST(RecordOutput, OnASharedTerminalTheAnswersLineEndEndsThePrompt) {
    EngineRun run;
    run.platform.inputIsTerminal = true;
    run.platform.outputIsTerminal = true;
    run.platform.standardInput = "Bob\r\n";
    run([&](RecordIo&) {
        run.record(6, " Name? ", true);
        EXPECT_EQ(run.readLine(), "Bob");
        // A read after an open prompt sends nothing of its own.
        EXPECT_EQ(run.platform.standardOutput, "Name? ");
        run.record(6, " Hello");
    });
    EXPECT_EQ(firstDifference("Name? Hello" + STOP_TAIL, run.platform.standardOutput), "");
}

// Here the answer does not touch the output line, which stays open over both reads. Each following
// record therefore prints its first blank: "Name? " and " Rows? " join with two blanks between
// them.
TEST(RecordOutput, WithTwoConsoleEntriesTheNextRecordContinuesThePromptsLine) {
    for (const ConsoleKind& kind : TWO_ENTRIES) {
        SCOPED_TRACE(kind.what);
        EngineRun run;
        run.platform.inputIsTerminal = kind.inputIsTerminal;
        run.platform.outputIsTerminal = kind.outputIsTerminal;
        run.platform.standardInput = "Bob\r\n12\r\n";
        run([&](RecordIo&) {
            run.record(6, " Name? ", true);
            EXPECT_EQ(run.readLine(), "Bob");
            run.record(6, " Rows? ", true);
            EXPECT_EQ(run.readLine(), "12");
            run.record(6, " Hello");
        });
        EXPECT_EQ(firstDifference("Name?  Rows?  Hello" + STOP_TAIL, run.platform.standardOutput),
                  "");
    }
}

TEST(RecordOutput, ASharedTerminalEndsAnOpenLineBeforeARead) {
    EngineRun run;
    run.platform.inputIsTerminal = true;
    run.platform.outputIsTerminal = true;
    run.platform.standardInput = "answer\r\n";
    run([&](RecordIo&) {
        run.record(6, " Hello");
        EXPECT_EQ(run.readLine(), "answer");
        // The CR LF comes from the read itself, because " Hello" was not left open; the answer is
        // then typed on a line of its own.
        EXPECT_EQ(run.platform.standardOutput, "Hello\r\n");
        // The answer's line end completed the line: no separator.
        run.record(6, " Next");
    });
    EXPECT_EQ(firstDifference("Hello\r\nNext" + STOP_TAIL, run.platform.standardOutput), "");
}

TEST(RecordOutput, WithTwoConsoleEntriesAReadLeavesTheOutputLineAlone) {
    for (const ConsoleKind& kind : TWO_ENTRIES) {
        SCOPED_TRACE(kind.what);
        EngineRun run;
        run.platform.inputIsTerminal = kind.inputIsTerminal;
        run.platform.outputIsTerminal = kind.outputIsTerminal;
        run.platform.standardInput = "answer\r\n";
        run([&](RecordIo&) {
            run.record(6, " Hello");
            EXPECT_EQ(run.readLine(), "answer");
            EXPECT_EQ(run.platform.standardOutput, "Hello");
            // The plus shows that the line state survived the read: its CR goes back over "Hello",
            // with no line end sent in between.
            run.record(6, "+Over");
        });
        EXPECT_EQ(firstDifference("Hello\rOver" + STOP_TAIL, run.platform.standardOutput), "");
    }
}

// ---------------------------------------------------------------------------
// Files

TEST(RecordOutput, FileRecordsKeepEveryCharacterAndEndWithCrLf) {
    EngineRun run;
    run([&](RecordIo& io) {
        io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
        for (const char* text : {" a", "0b", "", "1c", "+d  "}) run.record(7, text);
        run.record(7, " Name? ", true);
        run.record(7, " answer");
        // The slash ends the record "  5" and the end of the statement ends the empty one after
        // it, which gives the two CR LF at the end.
        run.write(7, "(I3/)", {std::int32_t{5}});
    });
    EXPECT_EQ(firstDifference(" a\r\n0b\r\n\r\n1c\r\n+d  \r\n Name?  answer\r\n  5\r\n\r\n",
                              run.file("out.lst")),
              "");
}

// Texts of every length from 1 to 40, as a format's literal after a field and
// as raw records, each whole and in its place (the short ones are copied in
// fixed-size pieces that overlap, the long ones at once).
TEST(RecordOutput, TextsOfEveryLengthArePlacedWhole) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::string expected;
    EngineRun run;
    run([&](RecordIo& io) {
        io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
        for (std::size_t n = 1; n <= letters.size(); ++n) {
            const std::string text = letters.substr(0, n);
            run.write(7, "(I3,'" + text + "',I2)", {std::int32_t{7}, std::int32_t{5}});
            io.writeRecord(7, text);
            expected += "  7" + text + " 5\r\n" + text + "\r\n";
        }
    });
    EXPECT_EQ(firstDifference(expected, run.file("out.lst")), "");
}

// A raw record is written as a write statement writes its record: the same
// bytes, line ends and carriage control on each kind of unit, the same copies
// to further units, and the same report when the write fails.
TEST(RecordOutput, ARawRecordIsWrittenAsAStatementWritesItsRecord) {
    struct RawCase {
        const char* unitName;
        std::size_t fileLimit;  // 0: none
        bool copiedToListing;
    };
    const RawCase cases[] = {{"out.csv", 0, false}, {"CON", 0, false}, {"NUL", 0, false},
                             {"ERR", 0, false},     {"out.csv", 40, false},
                             {"CON", 0, true},      {"out.csv", 0, true}};
    const std::string lines[] = {"row,total", "", " 1,2,3", std::string(1500, 'c'), "0last"};
    for (const RawCase& c : cases) {
        SCOPED_TRACE(std::string(c.unitName) + (c.fileLimit ? " that fills" : "") +
                     (c.copiedToListing ? ", copied to the listing" : ""));
        auto body = [&](EngineRun& run, bool raw) {
            return [&run, &c, &lines, raw](RecordIo& io) {
                io.openUnit(9, c.unitName, OpenStatus::UNKNOWN);
                io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
                static constexpr int TARGETS[] = {7};
                if (c.copiedToListing) io.beginCopies(9, TARGETS);
                for (const std::string& line : lines) {
                    if (raw) io.writeRecord(9, line);
                    else run.record(9, line);
                }
                if (c.copiedToListing) io.endCopies();
            };
        };
        EngineRun statement, raw;
        for (EngineRun* run : {&statement, &raw}) {
            if (c.fileLimit) run->platform.fileSizeLimits["/work/out.csv"] = c.fileLimit;
        }
        const int statementStatus = statement(body(statement, false));
        const int rawStatus = raw(body(raw, true));
        EXPECT_EQ(rawStatus, statementStatus);
        expectSameEnds(statement, raw, {"out.csv", "out.lst"});
    }
    // What the file holds: the bytes of each record and CR LF.
    EngineRun run;
    run([&](RecordIo& io) {
        io.openUnit(9, "out.csv", OpenStatus::UNKNOWN);
        io.writeRecord(9, "a,b");
        io.writeRecord(9, "");
        io.writeRecord(9, "1,2");
    });
    EXPECT_EQ(run.file("out.csv"), "a,b\r\n\r\n1,2\r\n");
}

struct PositionedCase {
    const char* format;
    std::vector<Item> items;
    std::string expected;  // the records, between markers
};

TEST(RecordOutput, TabsAndPositionedWriting) {
    const PositionedCase cases[] = {
        {"(A, T3, A)", {"abcdef", "XY"}, "[abXYef]"},
        {"(A, T7, A)", {"abcdef", "X"}, "[abcdefX]"},
        {"(A, T10, A)", {"abc", "X"}, "[abc      X]"},
        {"(A, TL2, A)", {"abcd", "X"}, "[abXd]"},
        {"(A, TL9, A)", {"abcd", "X"}, "[Xbcd]"},
        // Moving right over what is written leaves it unchanged.
        {"(A, T1, A, TR2, A)", {"abcdef", "X", "Y"}, "[XbcYef]"},
        {"(A, T1, A, 2X, A)", {"abcdef", "X", "Y"}, "[XbcYef]"},
        {"(A, TL1, A, TR3, A)", {"ab", "X", "Y"}, "[aX   Y]"},
        {"(A, T2, A, T9, A)", {"abcd", "X", "Y"}, "[aXcd    Y]"},
        // The record's length is its rightmost written column.
        {"(A, T1, A, TR5)", {"abc", "X"}, "[Xbc]"},
        {"(A, T2, A, T9)", {"abc", "X"}, "[aXc]"},
        // Each record of the statement starts again at column 1.
        {"(A, TL3, A)", {"ab", "X", "cd", "Y"}, "[Xb][Yd]"},
        {"(I3, TL2, A / T2, A)", {std::int32_t{123}, "x", "y"}, "[1x3][ y]"},
        // The next record starts blank where a move leaves a gap, after a
        // short record or a long one.
        {"(A / T10, 'x')", {"abcdefghijkl"}, "[abcdefghijkl][         x]"},
        {"(A / T100, 'x')", {std::string(120, 'c')},
         "[" + std::string(120, 'c') + "][" + std::string(99, ' ') + "x]"},
        // A field's leading blanks over characters written before leave them.
        {"(A, T1, I5)", {"abcdefg", std::int32_t{42}}, "[abc42fg]"},
        {"(A, T1, I5.3, I3.0)", {"abcdefghi", std::int32_t{-7}, std::int32_t{0}}, "[a-007fghi]"},
        {"(A, T1, F6.2)", {"abcdefgh", -0.5}, "[ab-.50gh]"},
        {"(A, T1, F5.1)", {"abcdef", 0.25}, "[abc.3f]"},
        {"(A, T1, F12.5)", {"abcdefghijklmn", 3.25}, "[abcde3.25000mn]"},
        {"(A, T1, E10.3)", {"abcdefghijkl", 1234.5}, "[ab.123E+04kl]"},
        {"(A, T1, G10.3)", {"abcdefghijkl", 5.0}, "[ab5.00    kl]"},
        {"(A, T1, I2, F4.1)", {"abcdefgh", std::int32_t{123}, 1e9}, "[******gh]"},
        // Literal text over characters written before, short or long.
        {"(A, T2, 'x')", {"abcd"}, "[axcd]"},
        {"(A, T2, 'xy')", {"abcd"}, "[axyd]"},
        {"(A, T2, 'xyz')", {"abcde"}, "[axyze]"},
        {"(A, T2, 'vwxyz')", {"abcdefg"}, "[avwxyzg]"},
        {"(A, T2, 'opqrstuvwxyz')", {"abcdefghijklmn"}, "[aopqrstuvwxyzn]"},
        {"(A, T2, 'jklmnopqrstuvwxyz')", {"abcdefghijklmnopqrs"}, "[ajklmnopqrstuvwxyzs]"},
        // Literal text up to the end of the record's first storage, and past it
        // (the storage grows for it).
        {"(T1023,'xy')", {}, "[" + std::string(1022, ' ') + "xy]"},
        {"(A, T1020, 'xyz')", {"ab"}, "[ab" + std::string(1017, ' ') + "xyz]"},
        {"(T1010,'abcdefghijklmnopqrstuvwxyz')", {},
         "[" + std::string(1009, ' ') + "abcdefghijklmnopqrstuvwxyz]"},
        // A field that does not fit is its own columns of asterisks, narrow or
        // wide, and leaves the characters on either side as they are.
        {"(A, T2, I1)", {"abc", std::int32_t{12}}, "[a*c]"},
        {"(A, T2, I2)", {"abcd", std::int32_t{123}}, "[a**d]"},
        {"(A, T2, I3)", {"abcde", std::int32_t{1234}}, "[a***e]"},
        {"(A, T2, I5)", {"abcdefg", std::int32_t{-12345}}, "[a*****g]"},
        {"(A, T2, F12.2)", {"abcdefghijklmn", 1e12}, "[a************n]"},
        {"(A, T2, F16.2)", {"abcdefghijklmnopqr", 1e20}, "[a****************r]"},
        {"(A, T2, F17.2)", {"abcdefghijklmnopqrs", 1e20}, "[a*****************s]"},
        {"(A, T2, F40.2)", {std::string(42, 'x'), 1e40}, "[x" + std::string(40, '*') + "x]"},
    };
    for (const PositionedCase& c : cases) {
        SCOPED_TRACE(c.format);
        EngineRun run;
        run([&](RecordIo& io) {
            io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
            run.write(7, c.format, c.items);
        });
        std::string records = run.file("out.lst"), shown;
        for (std::size_t at = 0, end; (end = records.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            shown += "[" + records.substr(at, end - at) + "]";
        EXPECT_EQ(shown, c.expected);
    }
}

// Records copied from the screen to a further unit reach each unit as the
// same statements written to one unit and then to the other would: on a
// file, on the console itself, on the null device and on standard error, and
// with the program's own text translated where the unit is a UTF-8 terminal.
TEST(RecordOutput, CopiesGiveEachUnitTheRecordsOfSeparateStatements) {
    struct Target {
        const char* name;
        bool utf8Terminal;
    };
    const Target targets[] = {{"out.lst", false}, {"CON", false}, {"NUL", false},
                              {"ERR", false},     {"out.lst", true}, {"CON", true}};
    // The statements of one group: literal text with a box character, two
    // records of one statement, a record left open and the one that ends it.
    auto writeGroup = [](EngineRun& run, int unit) {
        run.write(unit, "(' Row',I4,' \xB3',F6.2,A)", {std::int32_t{7}, 1.25, "!"});
        run.write(unit, "(' ',I3/'0',2F6.1)", {std::int32_t{5}, -0.5, 2.0});
        run.record(unit, " Next? ", true);
        run.record(unit, "done");
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(std::string(t.name) + (t.utf8Terminal ? " on a UTF-8 terminal" : ""));
        auto prepare = [&](EngineRun& run) {
            run.platform.outputIsTerminal = t.utf8Terminal;
            run.platform.utf8Locale = t.utf8Terminal;
        };
        EngineRun separate, copied;
        prepare(separate);
        prepare(copied);
        separate([&](RecordIo& io) {
            io.openUnit(7, t.name, OpenStatus::UNKNOWN);
            writeGroup(separate, 6);
            writeGroup(separate, 7);
        });
        copied([&](RecordIo& io) {
            io.openUnit(7, t.name, OpenStatus::UNKNOWN);
            static constexpr int TARGETS[] = {7};
            io.beginCopies(6, TARGETS);
            writeGroup(copied, 6);
            io.endCopies();
        });
        expectSameEnds(separate, copied, {"out.lst"});
    }
}

// A disk file gets the records of a group after the group: it must get the
// bytes, the write calls and the failures that the same statements written
// to it after the group give, and nothing of a group during which the run
// ended.
TEST(RecordOutput, CopiesToADiskFileWriteWhatSeparateStatementsWrite) {
    struct Case {
        const char* what;
        int groups;
        std::size_t listingLimit;  // 0: none
        bool failInLastGroup;      // the last group's second statement has a bad format
    };
    const Case cases[] = {
        {"groups over many buffers, one record longer than a buffer", 40, 0, false},
        {"a listing that fills its device in a group", 40, 3000, false},
        {"a run that ends in a group", 6, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto writeGroup = [&](EngineRun& run, int unit, int group) {
            run.write(unit, "(' Row',I4,3F9.3/' ',20I5)",
                      {std::int32_t{group}, 0.5 * group, -1.25, 7.0, std::int32_t{1},
                       std::int32_t{2}, std::int32_t{3}});
            const bool last = group == c.groups;
            if (c.failInLastGroup && last) {
                run.write(unit, "(' ',I2,F6.2)", {std::int32_t{9}, std::string("x")});
            } else if (group == 3) {
                run.record(unit, std::string(1500, 'w'));
            } else {
                run.record(unit, " closing record of group " + std::to_string(group));
            }
        };
        auto prepare = [&](EngineRun& run) {
            run.platform.recordFileWrites = true;
            if (c.listingLimit) run.platform.fileSizeLimits["/work/out.lst"] = c.listingLimit;
        };
        EngineRun separate, copied;
        prepare(separate);
        prepare(copied);
        const int separateStatus = separate([&](RecordIo& io) {
            io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
            separate.record(7, " head of the listing");
            for (int g = 1; g <= c.groups; ++g) {
                writeGroup(separate, 6, g);
                writeGroup(separate, 7, g);
            }
        });
        const int copiedStatus = copied([&](RecordIo& io) {
            io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
            copied.record(7, " head of the listing");
            static constexpr int TARGETS[] = {7};
            for (int g = 1; g <= c.groups; ++g) {
                io.beginCopies(6, TARGETS);
                writeGroup(copied, 6, g);
                io.endCopies();
            }
        });
        EXPECT_EQ(copiedStatus, c.listingLimit != 0 || c.failInLastGroup ? 1 : 0);
        EXPECT_EQ(separateStatus, copiedStatus);
        expectSameEnds(separate, copied, {"out.lst"});
        EXPECT_EQ(separate.platform.fileWrites["/work/out.lst"],
                  copied.platform.fileWrites["/work/out.lst"]);
    }
}

// A transfer or an end without its statement's beginning is a misuse of the
// engine: it stops with the invariant's message in every build, never runs on.
TEST(RecordOutputDeathTest, ATransferWithoutItsStatementStopsWithTheInvariant) {
    const std::string message =
        "broken invariant: a transfer is made only while a statement of its kind is under way";
    EXPECT_DEATH(
        {
            EngineRun run;
            run.start().putInteger(7);
        },
        message);
    EXPECT_DEATH(
        {
            EngineRun run;
            run.start().endWrite();
        },
        message);
    // A run-time error ends its statement before it ends the run: what the
    // program does after RunEnded finds no statement under way.
    EXPECT_DEATH(
        {
            EngineRun run;
            const int status = run([&](RecordIo& io) {
                io.beginWrite(CONSOLE_UNIT, run.format("(A)"));
                io.putInteger(7);
            });
            if (status == 1) run.io->putInteger(8);
        },
        message);
}

}  // namespace
