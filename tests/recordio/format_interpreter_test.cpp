// The format interpreter: hand-out of data descriptors, operands, groups,
// reversion, the final scan and error marks, seen through a recording fake;
// and the record shapes that the formatter gives the program's formats.
#include "recordio/format_interpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "recordio/format_compiler.h"
#include "tests/support/memory_platform.h"
#include "recordio/record_io.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::firstDifference;

namespace {

// ---------------------------------------------------------------------------
// The interpreter through a recording fake

struct FormatFault {
    int number;
};

// Logs every action and every descriptor as a token; a run of equal tokens
// other than record ends is shown once with its count ("I3*6").
class Recorder : public FormatActions {
public:
    void literal(const std::uint8_t* text, std::int32_t length) override {
        std::string shown = "'";
        for (std::int32_t i = 0; i < length; ++i) {
            if (text[i] < 128) {
                shown += static_cast<char>(text[i]);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "<%02X>", text[i]);
                shown += hex;
            }
        }
        add(shown + "'");
    }
    void newRecord() override { add("/"); }
    void tabTo(std::int32_t column) override { add("T" + std::to_string(column)); }
    void tabLeft(std::int32_t count) override { add("TL" + std::to_string(count)); }
    void tabRight(std::int32_t count) override { add("TR" + std::to_string(count)); }
    [[noreturn]] void formatError(int number) override { throw FormatFault{number}; }

    void add(const std::string& token) {
        if (token == last_ && token != "/") {
            ++count_;
            return;
        }
        flush();
        last_ = token;
        count_ = 1;
    }
    std::string text() {
        flush();
        last_.clear();
        return log_;
    }

private:
    void flush() {
        if (last_.empty()) return;
        if (!log_.empty()) log_ += ' ';
        log_ += last_;
        if (count_ > 1) log_ += "*" + std::to_string(count_);
    }
    std::string log_, last_;
    int count_ = 0;
};

std::string descriptorName(const DataDescriptor& d) {
    static const char letters[] = "ALIDEFGZ";
    std::string name(1, d.code >= EDIT_A && d.code <= EDIT_Z ? letters[d.code - EDIT_A] : '?');
    if (d.w) name += std::to_string(d.w);
    if (d.code == EDIT_D || d.code == EDIT_E || d.code == EDIT_F || d.code == EDIT_G)
        name += "." + std::to_string(d.d);
    return name;
}

// Runs a program over `items` items and then the final scan: the log ends
// with "\" when the final scan met a no-advance, "none" when an item found no
// descriptor, or "F69xx" when an error mark was reached.
std::string trace(FormatProgram program, int items) {
    FormatInterpreter interpreter;
    Recorder recorder;
    interpreter.begin(program);
    try {
        for (int i = 0; i < items; ++i) {
            const DataDescriptor* d = interpreter.next(recorder);
            if (d == nullptr) {
                recorder.add("none");
                return recorder.text();
            }
            recorder.add(descriptorName(*d));
        }
        if (interpreter.finalScan(recorder)) recorder.add("\\");
    } catch (const FormatFault& fault) {
        recorder.add("F" + std::to_string(fault.number));
    }
    return recorder.text();
}

std::string trace(std::string_view formatText, int items) {
    return trace(compileFormat(formatText), items);
}

std::string trace(std::initializer_list<std::uint8_t> bytes, int items) {
    std::vector<std::uint8_t> program(bytes);
    return trace(program, items);
}

struct TraceCase {
    const char* format;
    int items;
    const char* expected;
};

void expectTraces(const std::vector<TraceCase>& cases) {
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " with " + std::to_string(c.items) + " items");
        EXPECT_EQ(trace(c.format, c.items), c.expected);
    }
}

TEST(FormatInterpreter, RepeatsGroupsAndReversion) {
    expectTraces({
        {"(2I3,F8.2)", 3, "I3*2 F8.2"},
        {"(2I3,F8.2)", 4, "I3*2 F8.2 / I3"},
        {"(3('a',I1))", 3, "'a' I1 'a' I1 'a' I1"},
        {"(3('ab'))", 0, "'ab'*3"},
        {"(2('<',2(I1),'>'))", 4, "'<' I1*2 '>' '<' I1*2 '>'"},
        // Reversion goes to the last group opened at the outer level, which
        // runs afresh with its own repeat count.
        {"(I1,2(I2),3(I3))", 10, "I1 I2*2 I3*3 / I3*3 / I3"},
        {"(2(I2),I3)", 4, "I2*2 I3 / I2"},
        {"(I1,2(I2,2(I3)),I4)", 9, "I1 I2 I3*2 I2 I3*2 I4 / I2"},
        {"(' ',A/(TR32,6I7/))", 8, "' ' A / TR32 I7*6 / / TR32 I7"},
        // No descriptor after the reversion point: the item gets none.
        {"('abc')", 1, "'abc' none"},
        {"(I3,(2X))", 2, "I3 TR2 none"},
        {"((2X),I5)", 2, "TR2 I5 / TR2 I5"},
    });
}

// Hands out descriptors for `items` items, each time for a run of at most
// `most` of the items left: the log shows each descriptor with its run
// ("I6x20").
std::string traceRuns(std::string_view formatText, int items, int most) {
    FormatInterpreter interpreter;
    Recorder recorder;
    const auto program = compileFormat(formatText);
    interpreter.begin(program);
    for (int left = items; left > 0;) {
        std::int64_t run = 0;
        const DataDescriptor* d = interpreter.next(recorder, std::min(left, most), run);
        if (d == nullptr) {
            recorder.add("none");
            break;
        }
        recorder.add(descriptorName(*d) + "x" + std::to_string(run));
        left -= static_cast<int>(run);
    }
    return recorder.text();
}

TEST(FormatInterpreter, ARunOfOneDescriptorIsHandedOutInOneStep) {
    struct RunCase {
        const char* format;
        int items;
        int most;
        const char* expected;
    };
    const RunCase cases[] = {
        {"(20I6)", 20, 20, "I6x20"},
        {"(20I6)", 20, 7, "I6x7*2 I6x6"},
        {"(20I6)", 25, 25, "I6x20 / I6x5"},
        {"(3I2,I4)", 6, 6, "I2x3 I4x1 / I2x2"},
        // A group's close lies between the passes of a group's descriptors.
        {"(2(I2),I3)", 4, 4, "I2x1*2 I3x1 / I2x1"},
        {"(2I3,'ab',2I3)", 4, 4, "I3x2 'ab' I3x2"},
        {"(5(F6.2,A))", 4, 4, "F6.2x1 Ax1 F6.2x1 Ax1"},
        {"('abc')", 2, 2, "'abc' none"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " with " + std::to_string(c.items) + " items");
        EXPECT_EQ(traceRuns(c.format, c.items, c.most), c.expected);
    }
}

TEST(FormatInterpreter, TheFinalScan) {
    expectTraces({
        // Repeats not used up: the scan stops at once.
        {"(3I2,'x')", 2, "I2*2"},
        {"(3I2,'x')", 3, "I2*3 'x'"},
        // It stops at the first data descriptor, at a colon, or at the end,
        // which it does not revert.
        {"(I2,'a',/,'b',:,'c')", 1, "I2 'a' / 'b'"},
        {"(I2,:,'x')", 2, "I2 'x' / I2"},
        {"(I2,'x')", 1, "I2 'x'"},
        {"(I2,'x',F5.1,'y')", 1, "I2 'x'"},
        {"('a',/,'b')", 0, "'a' / 'b'"},
        {"(A,I3,\\)", 2, "A I3 \\"},
        {"(A,I3,\\)", 3, "A I3 / A"},
        {"(I2,\\,'a')", 1, "I2 'a' \\"},
        {"(I2,\\,/)", 1, "I2 / \\"},
        {"(T5,TL2,TR3,4X)", 0, "T5 TL2 TR3 TR4"},
        // The last item in the last pass of a group, the format's end after
        // the group (or after the item): the scan stops there at once.
        {"(I2)", 1, "I2"},
        {"(2(I2))", 2, "I2*2"},
        {"(I1,2(I2))", 3, "I1 I2*2"},
        {"(I1,2(I2))", 5, "I1 I2*2 / I2*2"},
        {"(2(F6.2,A))", 4, "F6.2 A F6.2 A"},
        // Something else after the group's close, or passes of it left, or
        // an outer group that goes on: the scan runs on.
        {"(2(I2),'x')", 2, "I2*2 'x'"},
        {"(2(I2),\\)", 2, "I2*2 \\"},
        {"(3('a',I2))", 2, "'a' I2 'a' I2 'a'"},
        {"(2('a',2(I2)))", 2, "'a' I2*2 'a'"},
        {"(2(2(I2)),'x')", 4, "I2*4 'x'"},
        {"(2(I2,'b'))", 2, "I2 'b' I2 'b'"},
    });
    // The format's end after a group's last pass has its word checked as
    // anywhere else; a program cut short after the group's close is caught.
    const struct {
        std::vector<std::uint8_t> program;
        const char* invariant;
    } brokenEnds[] = {
        {{0x2E, 0x02, 0x48, 0x03, 0x1A}, "a format program ends with FORMAT_END or an error mark"},
        {{0x2E, 0x02, 0x48, 0x03, 0x1A, 0x1E, 0x00}, "a format program's last word lies inside it"},
        {{0x2E, 0x02, 0x48, 0x03, 0x1A, 0x1E, 0x09, 0x00},
         "a format's reversion point lies inside its program"},
    };
    EXPECT_EQ(trace({0x2E, 0x02, 0x48, 0x03, 0x1A, 0x1E, 0x00, 0x00}, 2), "I3*2");
    for (const auto& c : brokenEnds) {
        EXPECT_DEATH(trace(c.program, 2), std::string("broken invariant: ") + c.invariant);
    }
}

TEST(FormatInterpreter, ErrorMarks) {
    expectTraces({
        {"(I3,Q)", 1, "I3 F6989"},
        {"(3I3,Q)", 3, "I3*3 F6989"},
        {"(5I3,Q)", 3, "I3*3"},
        {"(I3,'x',Q)", 1, "I3 'x' F6989"},
        {"(I3,I2.3)", 2, "I3 F6990"},
    });
    // Words 980 to 992 are raised; others are skipped.
    EXPECT_EQ(trace({0x1F, 0xD4, 0x03, 0x48, 0x03, 0x1E, 0x00, 0x00}, 1), "F6980");
    EXPECT_EQ(trace({0x1F, 0xE0, 0x03, 0x48, 0x03, 0x1E, 0x00, 0x00}, 1), "F6992");
    EXPECT_EQ(trace({0x1F, 0xD3, 0x03, 0x48, 0x03, 0x1E, 0x00, 0x00}, 1), "I3");
    EXPECT_EQ(trace({0x1F, 0xE1, 0x03, 0x48, 0x03, 0x1E, 0x00, 0x00}, 1), "I3");
}

TEST(FormatInterpreter, ProgramsWrittenByHand) {
    // The results-file format ' ' I3 F8.2 100F10.3: its end word 13 leads
    // back to the first byte.
    const std::initializer_list<std::uint8_t> results = {0x22, 0x01, 0x20, 0x48, 0x03, 0x8B, 0x08,
                                                         0x02, 0xAB, 0x64, 0x0A, 0x03, 0x1E, 0x0D,
                                                         0x00};
    EXPECT_EQ(trace(results, 102), "' ' I3 F8.2 F10.3*100");
    EXPECT_EQ(trace(results, 103), "' ' I3 F8.2 F10.3*100 / ' ' I3");
    // 84('═').
    EXPECT_EQ(trace({0x2E, 0x54, 0x22, 0x01, 0xCD, 0x1A, 0x1E, 0x00, 0x00}, 0), "'<CD>'*84");
    // Every program comes from the compiler: one cut short, or holding a code
    // that the byte code does not have, is a broken invariant.
    const struct {
        std::vector<std::uint8_t> program;
        const char* invariant;
    } broken[] = {
        {{0x48, 0x03}, "a format program ends with FORMAT_END or an error mark"},
        {{}, "a format program ends with FORMAT_END or an error mark"},
        // Literal text as the program's last bytes.
        {{0x22, 0x01, 0x41}, "a format program ends with FORMAT_END or an error mark"},
        {{0x88, 0x05}, "a format program's operands lie inside it"},
        {{0x48, 0x7F, 0x03, 0x00}, "a format program's operands lie inside it"},
        {{0x22, 0x05, 0x41, 0x42}, "a literal's text lies inside its format program"},
        // A literal's length below 0, and a literal without one.
        {{0x22, 0xFB, 0x41, 0x1E, 0x00, 0x00}, "a literal's text lies inside its format program"},
        {{0x02, 0x41, 0x1E, 0x00, 0x00}, "a literal's text lies inside its format program"},
        {{0x48, 0x03, 0x1E, 0x00}, "a format program's last word lies inside it"},
        {{0x48, 0x03, 0x1E, 0x04, 0x00}, "a format's reversion point lies inside its program"},
    };
    for (const auto& c : broken) {
        EXPECT_DEATH(trace(c.program, 1), std::string("broken invariant: ") + c.invariant);
    }
    for (std::uint8_t code : {0x00, 0x01, 0x04, 0x05, 0x0F, 0x10, 0x11, 0x14}) {
        EXPECT_DEATH(trace({0x48, 0x03, code, 0x1E, 0x00, 0x00}, 2),
                     "broken invariant: a format program holds only codes of the byte code");
    }
    // 2I5 'x' with the end word 7 reverts to its first byte.
    EXPECT_EQ(trace({0x68, 0x02, 0x05, 0x22, 0x01, 0x78, 0x1E, 0x07, 0x00}, 3),
              "I5*2 'x' / I5");
}

struct OperandCase {
    std::vector<std::uint8_t> program;
    DataDescriptor expected;
};

TEST(FormatInterpreter, OperandsInBothFormsAndTheirDefaults) {
    const OperandCase cases[] = {
        {{0x48, 0x03, 0x1E, 0x00, 0x00}, {EDIT_I, 3, 1, 2}},
        {{0x48, 0x7F, 0x03, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00}, {EDIT_I, 3, 1, 2}},
        {{0x48, 0x7F, 0x2C, 0x01, 0x00, 0x00, 0x1E, 0x00, 0x00}, {EDIT_I, 300, 1, 2}},
        {{0x88, 0x05, 0x03, 0x1E, 0x00, 0x00}, {EDIT_I, 5, 3, 2}},
        {{0x06, 0x1E, 0x00, 0x00}, {EDIT_A, 0, 1, 2}},
        {{0x8A, 0x0A, 0x03, 0x1E, 0x00, 0x00}, {EDIT_E, 10, 3, 2}},
        {{0xCA, 0x0A, 0x03, 0x04, 0x1E, 0x00, 0x00}, {EDIT_E, 10, 3, 4}},
        {{0xCA, 0x7F, 0x10, 0x27, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x7F, 0x00, 0x00,
          0x00, 0x80, 0x1E, 0x00, 0x00},
         {EDIT_E, 10000, 2147483647, -2147483647 - 1}},
        {{0xAB, 0x7F, 0x02, 0x00, 0x00, 0x00, 0x08, 0x02, 0x1E, 0x00, 0x00}, {EDIT_F, 8, 2, 2}},
    };
    for (const OperandCase& c : cases) {
        FormatInterpreter interpreter;
        Recorder recorder;
        interpreter.begin(c.program);
        const DataDescriptor* d = interpreter.next(recorder);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->code, c.expected.code);
        EXPECT_EQ(d->w, c.expected.w);
        EXPECT_EQ(d->d, c.expected.d);
        EXPECT_EQ(d->e, c.expected.e);
    }
    // A repeat field in the escape form (2F8.2): the second item uses it again.
    FormatInterpreter interpreter;
    Recorder recorder;
    interpreter.begin(cases[8].program);
    ASSERT_NE(interpreter.next(recorder), nullptr);
    const DataDescriptor* d = interpreter.next(recorder);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->code, EDIT_F);
    EXPECT_FALSE(interpreter.finalScan(recorder));
    EXPECT_EQ(recorder.text(), "");
}

TEST(FormatInterpreter, ModesPersistAcrossReversionAndResetAtTheNextStatement) {
    std::vector<std::uint8_t> program = compileFormat("(SP,-2P,BZ,(F5.1))");
    FormatInterpreter interpreter;
    Recorder recorder;
    interpreter.begin(program);
    for (int i = 0; i < 3; ++i) ASSERT_NE(interpreter.next(recorder), nullptr);
    EXPECT_EQ(recorder.text(), "/ /");
    EXPECT_EQ(interpreter.scaleFactor(), -2);
    EXPECT_TRUE(interpreter.plusSigns());
    EXPECT_TRUE(interpreter.blankZero());
    interpreter.begin(program);
    EXPECT_EQ(interpreter.scaleFactor(), 0);
    EXPECT_FALSE(interpreter.plusSigns());
    EXPECT_FALSE(interpreter.blankZero());
    std::vector<std::uint8_t> cleared = compileFormat("(SP,1P,BZ,I2,SS,0P,BN,I2)");
    interpreter.begin(cleared);
    for (int i = 0; i < 2; ++i) ASSERT_NE(interpreter.next(recorder), nullptr);
    EXPECT_EQ(interpreter.scaleFactor(), 0);
    EXPECT_FALSE(interpreter.plusSigns());
    EXPECT_FALSE(interpreter.blankZero());
}

TEST(FormatInterpreter, GroupsNestSixteenDeep) {
    std::string text = "(" + std::string(16, '(') + "I1" + std::string(16, ')') + ")";
    EXPECT_EQ(trace(text, 3), "I1 / I1 / I1");
}

TEST(FormatInterpreter, GroupsRepeatTheirPassesNestedAndRevertedTo) {
    // Groups of descriptors and literals only, and groups with other
    // instructions, nested and reverted to.
    expectTraces({
        {"(I1,3(I2,'x'),I3)", 9, "I1 I2 'x' I2 'x' I2 'x' I3 / I2 'x' I2 'x' I2 'x' I3"},
        {"(I1,1(I2),I3)", 4, "I1 I2 I3 / I2"},
        {"(I1,2(I2,TR1),I3)", 5, "I1 I2 TR1 I2 TR1 I3 / I2 TR1"},
        {"(I1,2(3(I2),I3))", 10, "I1 I2*3 I3 I2*3 I3 / I2"},
    });
    std::string passes = "I1";
    for (int i = 0; i < 48; ++i) passes += " I2 I3";
    EXPECT_EQ(trace("(I1,48(I2,I3))", 98), passes + " / I2");
    // A long repeat, reverted to after its last pass.
    std::string many = trace("(200(I2,I3))", 401);
    EXPECT_EQ(many.substr(many.size() - 8), " I3 / I2");
    // 18 open groups are one too many, also when the innermost holds only
    // descriptors: the format nesting limit, F6986.
    std::vector<std::uint8_t> deep;
    for (int i = 0; i < 18; ++i) {
        deep.push_back(0x2E);  // GROUP_OPEN, repeat 1
        deep.push_back(0x01);
    }
    for (std::uint8_t b : {0x48, 0x03}) deep.push_back(b);
    for (int i = 0; i < 18; ++i) deep.push_back(0x1A);
    for (std::uint8_t b : {0x1E, 0x00, 0x00}) deep.push_back(b);
    EXPECT_EQ(trace(deep, 1), "F6986");
}

TEST(FormatInterpreter, AReversionIntoTheMiddleOfAGroupRunsItsBytesFromThere) {
    // I1 2(I2,I3) with the end word 4 leading back to the I3 inside the
    // group: from there the group's close is met outside any group.
    EXPECT_EQ(trace({0x48, 0x01, 0x2E, 0x02, 0x48, 0x02, 0x48, 0x03, 0x1A, 0x1E, 0x04, 0x00}, 8),
              "I1 I2 I3 I2 I3 / I3 / I3 / I3");
    // An end word leading into the middle of an instruction's operands.
    EXPECT_EQ(trace({0x88, 0x48, 0x03, 0x1E, 0x03, 0x00}, 3), "I72 / I3 / I3");
}

TEST(FormatInterpreter, StorageReusedForAnotherProgramIsReadAfresh) {
    FormatInterpreter interpreter;
    Recorder recorder;
    std::vector<std::uint8_t> program = compileFormat("(I3,F8.2)");
    const DataDescriptor* d = nullptr;
    for (const char* text : {"(I3,F8.2)", "(I4,F8.2)", "(I4,F8.3)", "(I3,F8.2)"}) {
        SCOPED_TRACE(text);
        std::vector<std::uint8_t> compiled = compileFormat(text);
        ASSERT_EQ(compiled.size(), program.size());
        std::copy(compiled.begin(), compiled.end(), program.begin());
        interpreter.begin(program);
        ASSERT_NE(d = interpreter.next(recorder), nullptr);
        EXPECT_EQ(descriptorName(*d), std::string("I") + text[2]);
        ASSERT_NE(d = interpreter.next(recorder), nullptr);
        EXPECT_EQ(descriptorName(*d), std::string("F8.") + text[7]);
    }
    // Many programs taken in turn again and again through one interpreter,
    // and one long program.
    std::vector<std::vector<std::uint8_t>> programs;
    for (int w = 1; w <= 400; ++w) {
        programs.push_back(compileFormat("(I" + std::to_string(w) + ",20(I1,'x'),F" +
                                         std::to_string(w + 1) + ".2)"));
    }
    for (int round = 0; round < 3; ++round) {
        for (int w = 1; w <= 400; w += round + 1) {
            interpreter.begin(programs[static_cast<std::size_t>(w - 1)]);
            ASSERT_NE(d = interpreter.next(recorder), nullptr);
            ASSERT_EQ(d->w, w);
        }
    }
    std::string longText = "('" + std::string(20000, 'y') + "',I5)";
    std::vector<std::uint8_t> longProgram = compileFormat(longText);
    Recorder longRecorder;
    interpreter.begin(longProgram);
    ASSERT_NE(d = interpreter.next(longRecorder), nullptr);
    EXPECT_EQ(descriptorName(*d), "I5");
    EXPECT_EQ(longRecorder.text().size(), 20002u);
}

// ---------------------------------------------------------------------------
// Record shapes on a file unit

using Item = std::variant<std::int32_t, double, std::string>;

// The records written to a file by one statement, each between markers.
std::string records(std::string_view formatText, const std::vector<Item>& items,
                    int statements = 1) {
    MemoryPlatform platform;
    RecordIo io(platform);
    std::vector<std::uint8_t> program = compileFormat(formatText);
    try {
        io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
        for (int s = 0; s < statements; ++s) {
            io.beginWrite(7, program);
            for (const Item& item : items) {
                if (auto* i = std::get_if<std::int32_t>(&item)) io.putInteger(*i);
                else if (auto* d = std::get_if<double>(&item)) io.putDouble(*d);
                else io.putText(std::get<std::string>(item));
            }
            io.endWrite();
        }
        io.stopRun();
    } catch (const RunEnded&) {
    }
    if (!platform.standardError.empty()) return platform.standardError;
    const std::string& bytes = platform.file("out.lst");
    std::string shown;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        shown += "[" + bytes.substr(at, end - at) + "]\n";
    if (at < bytes.size()) shown += "[" + bytes.substr(at) + "] (not ended)\n";
    return shown;
}

std::string i7(std::int32_t from, std::int32_t to) {
    std::string text;
    char field[16];
    for (std::int32_t v = from; v <= to; ++v) {
        std::snprintf(field, sizeof field, "%7d", v);
        text += field;
    }
    return text;
}

std::vector<Item> rowItems(std::int32_t values) {
    std::vector<Item> items = {std::int32_t{1}, 12.34, std::string("*")};
    for (std::int32_t v = 101; v < 101 + values; ++v) items.push_back(v);
    return items;
}

TEST(RecordShapes, TheBlockLayoutOfARow) {
    const std::string format =
        "(/ ' FREQ.  ' I3 ' \xB3 ' ' X2 = ' F8.2 A ' \xB3 ' 6I7 / ( TR32, 6I7 / ))";
    const std::string first = " FREQ.    1 \xB3  X2 =    12.34* \xB3 " + i7(101, 106);
    const std::string blanks(32, ' ');
    EXPECT_EQ(firstDifference("[]\n[" + first + "]\n[" + blanks + i7(107, 112) + "]\n[]\n[" +
                                  blanks + i7(113, 113) + "]\n",
                              records(format, rowItems(13))),
              "");
    EXPECT_EQ(firstDifference("[]\n[" + first + "]\n[" + blanks + i7(107, 112) + "]\n[]\n",
                              records(format, rowItems(12))),
              "");
    EXPECT_EQ(firstDifference("[]\n[" + first + "]\n[" + blanks + i7(107, 107) + "]\n",
                              records(format, rowItems(7))),
              "");
}

struct ShapeCase {
    const char* format;
    std::vector<Item> items;
    const char* expected;
};

TEST(RecordShapes, Records) {
    const ShapeCase cases[] = {
        {"(' ' 84('\xCD'))", {}, nullptr},
        // Pending blanks are dropped at the end of a record.
        {"(I3, 5X)", {std::int32_t{7}}, "[  7]\n"},
        {"(I3, TR5)", {std::int32_t{7}}, "[  7]\n"},
        {"(I3, 5X / I2)", {std::int32_t{7}, std::int32_t{8}}, "[  7]\n[ 8]\n"},
        {"(I3, 5X)", {std::int32_t{7}, std::int32_t{8}}, "[  7]\n[  8]\n"},
        {"(I3, 2X, I2)", {std::int32_t{7}, std::int32_t{8}}, "[  7   8]\n"},
        // Three items for two descriptors: the third by reversion, and the
        // final scan stops at I3, before the backslash.
        {"(A, I3, \\)", {"ab", std::int32_t{5}, "cd"}, "[ab  5]\n[cd]\n"},
        {"(A, I3, \\)", {"ab", std::int32_t{5}}, "[ab  5] (not ended)\n"},
        {"(3(I2,'-'))", {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}}, "[ 1- 2- 3-]\n"},
        {"(3(I2,'-'))", {std::int32_t{1}, std::int32_t{2}}, "[ 1- 2-]\n"},
        {"(2(2('<',I1),'>'))",
         {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}},
         "[<1<2><3<4>]\n"},
        {"('a'/)", {}, "[a]\n[]\n"},
        {"(/)", {}, "[]\n[]\n"},
        {"()", {}, "[]\n"},
        {"(I2/)", {std::int32_t{1}, std::int32_t{2}}, "[ 1]\n[]\n[ 2]\n[]\n"},
        {"(A)", {std::string("")}, "[]\n"},
        {"(A5)", {std::string("abc")}, "[  abc]\n"},
        {"(A2)", {std::string("abc")}, "[ab]\n"},
        {"(A)", {std::string("text   ")}, "[text   ]\n"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.format);
        std::string expected = c.expected ? c.expected : "[ " + std::string(84, '\xCD') + "]\n";
        EXPECT_EQ(firstDifference(expected, records(c.format, c.items)), "");
    }
    // A record left open is continued by the next statement.
    EXPECT_EQ(records("(A, I3, \\)", {"ab", std::int32_t{5}}, 2), "[ab  5ab  5] (not ended)\n");
}

// A group of moves written r times writes as its passes written out, a move
// left stopping at the first column, however many passes there are.
TEST(RecordShapes, AGroupOfMovesWritesAsItsPassesWrittenOut) {
    const std::vector<Item> items = {std::string("abcdefghijklmnopqrstuvwxyz"), std::string("XY")};
    for (const char* const body :
         {"TL1", "TR2,TL3", "TL3,TR2", "TL5,TR6", "2(TL2),TR1", "T4,TR1"}) {
        for (const int passes : {2, 7, 30}) {
            std::string written;
            for (int i = 0; i < passes; ++i) written += std::string(",") + body;
            const std::string grouped = "(A," + std::to_string(passes) + "(" + body + "),A)";
            SCOPED_TRACE(grouped);
            EXPECT_EQ(records(grouped, items), records("(A" + written + ",A)", items));
        }
    }
    EXPECT_EQ(records("(A,2000000000(TL1),A)", items), "[XYcdefghijklmnopqrstuvwxyz]\n");
    EXPECT_EQ(records("(A,2000000000(TR2,TL3),A)", items), "[XYcdefghijklmnopqrstuvwxyz]\n");
}

struct TypeCheckCase {
    const char* format;
    Item item;
    const char* expected;
};

TEST(RecordShapes, ItemsAreCheckedAgainstTheirDescriptors) {
    const TypeCheckCase cases[] = {
        {"(F8.2)", std::int32_t{1}, "F6207: WRITE(out.lst)\r\n- I edit descriptor expected for INTEGER"},
        {"('x')", std::int32_t{1}, "F6207: WRITE(out.lst)\r\n- I edit descriptor expected for INTEGER"},
        {"(A)", std::int32_t{1}, "F6207: WRITE(out.lst)\r\n- I edit descriptor expected for INTEGER"},
        {"(I3)", std::string("x"),
         "F6205: WRITE(out.lst)\r\n- A edit descriptor expected for CHARACTER"},
        {"(I3)", 1.5, "F6206: WRITE(out.lst)\r\n- E, F, D or G edit descriptor expected for REAL"},
        {"(A)", 1.5, "F6206: WRITE(out.lst)\r\n- E, F, D or G edit descriptor expected for REAL"},
        {"(I3,Q)", std::int32_t{1}, "F6989: WRITE(out.lst)\r\n- unexpected character in format"},
    };
    for (const TypeCheckCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(records(c.format, {c.item}),
                  "\r\nrun-time error " + std::string(c.expected) + "\r\n");
    }
    // Z accepts any item.
    EXPECT_EQ(records("(Z8,Z8,Z8)", {std::int32_t{255}, std::string("AB"), 1.5}).substr(0, 1), "[");
}

// The passes a format repeats the descriptors just handed out in, taken at
// once: for one item the descriptor's own repeat count, for two alternating
// items the passes of an innermost group of just their two descriptors;
// none where anything stands between the passes. The next hand-out follows
// on as if each pass had been handed out one by one.
TEST(FormatInterpreter, TakesTheRepeatedPassesOfTheDescriptorsJustHandedOut) {
    struct RepeatCase {
        const char* format;
        std::size_t width;
        std::int64_t asked;
        std::int64_t taken;
        std::uint8_t nextCode;  // what the hand-out after them gives
        const char* actions;    // what the actions saw, all of it
    };
    const RepeatCase cases[] = {
        {"(6I7,F4.1)", 1, 10, 5, EDIT_F, ""},
        {"(6I7,F4.1)", 1, 3, 3, EDIT_I, ""},
        {"(I7,F4.1)", 1, 10, 0, EDIT_F, ""},
        {"(6(F6.2,A),I3)", 2, 10, 5, EDIT_I, ""},
        {"(6(F6.2,A),I3)", 2, 2, 2, EDIT_F, ""},
        {"(6(F6.2,'x',A),I3)", 2, 10, 0, EDIT_F, "'x'"},
        {"(F6.2,A,F6.2,A)", 2, 10, 0, EDIT_F, ""},
        {"(3(2F6.2,A))", 2, 10, 0, EDIT_A, ""},
        {"(6(F6.2,A,I2))", 2, 10, 0, EDIT_I, ""},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<std::uint8_t> program = compileFormat(c.format);
        FormatInterpreter interpreter;
        Recorder recorder;
        interpreter.begin(program);
        const DataDescriptor* handed[2] = {};
        for (std::size_t k = 0; k < c.width; ++k) handed[k] = interpreter.next(recorder);
        EXPECT_EQ(interpreter.takeRepeats(c.asked, c.width, handed), c.taken);
        const DataDescriptor* after = interpreter.next(recorder);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->code, c.nextCode);
        EXPECT_EQ(recorder.text(), c.actions);
    }
}

}  // namespace
