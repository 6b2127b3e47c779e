// I fields read as one run into an array item, against the same fields read one element per call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recordio/record_io.h"
#include "recordio/unit_entry.h"
#include "tests/recordio/engine_run.h"

using namespace peltovar;

namespace {

constexpr int KEYBOARD = 5;
constexpr int DATA = 9;
// Elements start with this mark, so that an element no READ reached shows as "?".
constexpr std::int32_t MARK = -999999;

// One formatted READ of `count` integers.
struct Read {
    const char* format;
    int count;
};

// Where the data are read from: the data file, or standard input as a pipe
// whose bytes come a few at a time, or typed.
enum class Source { file, pipe, typed };

// The reads of a case, each as one item of elements two apart (`asItem`) or
// one element per call, then a READ of the rest of the current record as
// text; the log of the values, the text and the report with its place.
std::string readAll(const std::string& data, const std::vector<Read>& reads, bool asItem,
                    Source source) {
    peltovar::testing::LoggedRun run;
    run.withPlaces = true;
    const bool pipe = source != Source::file;
    const int unit = pipe ? KEYBOARD : DATA;
    if (pipe) {
        run.platform.standardInput = data;
        run.platform.inputIsPipe = source == Source::pipe;
        run.platform.inputIsTerminal = source == Source::typed;
        for (std::size_t at = 5; at < data.size(); at += 7)
            run.platform.inputBreaks.push_back(at);
    } else {
        run.addFile("data.txt", data);
    }
    return run([&](RecordIo& io) {
        if (!pipe)
            io.openUnit(DATA, "data.txt", OpenStatus::OLD);
        for (const Read& r : reads) {
            std::vector<std::int32_t> cells(2 * static_cast<std::size_t>(r.count), MARK);
            std::vector<std::int32_t> values;
            try {
                const FormatProgram program = run.format(r.format);
                if (asItem) {
                    const ItemDescriptor item = ItemDescriptor::integer(cells.data(), r.count, 8);
                    io.beginFormattedRead(unit, program, {&item, 1});
                } else {
                    for (int i = 0; i < r.count; ++i) {
                        const ItemDescriptor item =
                            ItemDescriptor::integer(&cells[2 * static_cast<std::size_t>(i)]);
                        if (i == 0)
                            io.beginFormattedRead(unit, program, {&item, 1});
                        else
                            io.continueFormattedRead({&item, 1});
                    }
                }
                io.endFormattedRead();
            } catch (const RunEnded&) {
                for (std::size_t i = 0; i < cells.size(); i += 2)
                    values.push_back(cells[i]);
                run.logValues(values, MARK);
                throw;
            }
            for (std::size_t i = 0; i < cells.size(); i += 2)
                values.push_back(cells[i]);
            run.logValues(values, MARK);
        }
        char text[12];
        const ItemDescriptor rest = ItemDescriptor::text(text, sizeof text);
        io.beginFormattedRead(unit, run.format("(A)"), {&rest, 1});
        io.endFormattedRead();
        run.log += "<" + std::string(text, sizeof text) + ">";
    });
}

// The report of READ error `head` of data.txt with its message and place.
std::string failed(const std::string& head, const std::string& message, const std::string& place) {
    return "\r\nrun-time error " + head + ": READ(data.txt)\r\n- " + message + "\r\n- " + place +
           "\r\n";
}

TEST(IntegerRuns, ARunReadsAsItsFieldsReadOneByOne) {
    const std::string block(FILE_BUFFER_SIZE, ' ');
    const std::string next = "<next        >";
    const struct {
        const char* what;
        std::string data;
        std::vector<Read> reads;
        // The log of the reads from the data file.
        std::string log;
    } cases[] = {
        {"plain fields",
         "   12  -3 +45     0    99\nnext\n",
         {{"(5I5)", 5}},
         "[12 -3 45 0 99]" + next},
        {"fields across the end of a block",
         block.substr(0, 1017) + "\n     1     2     3     4\nnext\n",
         {{"(/4I6)", 4}},
         "[1 2 3 4]" + next},
        {"a record that ends inside a block",
         block.substr(0, 1000) + "\n  1  2\n  3\nnext\n",
         {{"(/3I3)", 3}, {"(2I3)", 2}},
         "[1 2 0][3 0]" + next},
        {"a record shorter than the format",
         "  1  2 3\n  9\n",
         {{"(5I3)", 5}},
         "[1 2 3 0 0]<  9         >"},
        {"records ended by CR LF",
         "  1  2\r\n  3\r\nnext\r\n",
         {{"(3I3)", 3}, {"(2I3)", 2}},
         "[1 2 0][3 0]" + next},
        {"the largest values",
         "-2147483648 2147483647\nnext\n",
         {{"(2I11)", 2}},
         "[-2147483648 2147483647]" + next},
        {"a comma inside a field", "  1,2  3  4\nnext\n", {{"(3I4)", 3}}, "[1 23 4]" + next},
        {"blanks among the digits",
         " 1 2 3  4 5\n 1 2 3  4 5\nnext\n",
         {{"(2I3,I5)", 3}, {"(BZ,2I3,I5)", 3}},
         "[1 23 45][10 203 405]" + next},
        {"a tab and signs", "1\t2 -3 +4\nnext\n", {{"(3I3)", 3}}, "[12 -3 4]" + next},
        {"a wide field and an overflowing one",
         "        123456789012\n  2147483648\n",
         {{"(I12,I8)", 2}, {"(I12)", 1}},
         "[1234 56789012][?]" +
             failed("F6100", "INTEGER overflow on input", "line 2, column 1: \"  2147483648\"")},
        {"a move left after a run",
         "112233445\nnext\n",
         {{"(3I2,TL4,2I2)", 5}},
         "[11 22 33 22 33]" + next},
        {"a move left and no advance",
         "112233445\nnext\n",
         {{"(4I2,TL3,I1,\\)", 5}},
         "[11 22 33 44 3]<445         >"},
        {"no advance after a run",
         "112233445\nnext\n",
         {{"(2I2,\\)", 2}, {"(2I2,\\)", 2}},
         "[11 22][33 44]<5           >"},
        {"a group of runs", " 1 2 3 4 5 6\nnext\n", {{"(2(I2,I2),I2)", 5}}, "[1 2 3 4 5]" + next},
        {"reversion after a run", " 1 2\n 3 4\n 5\nnext\n", {{"(2I2)", 5}}, "[1 2 3 4 5]" + next},
        {"a bad field in the middle of a run",
         "  1  2 x3  4\n",
         {{"(4I3)", 4}},
         "[1 2 ? ?]" + failed("F6101", "invalid INTEGER", "line 1, column 7: \" x3\"")},
        {"the end of the data in a run",
         "  1  2",
         {{"(2I3/2I3)", 4}},
         "[1 2 ? ?]" +
             failed("F6501", "end of file encountered", "the input ended at line 1, column 7")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readAll(c.data, c.reads, true, Source::file), c.log);
        EXPECT_EQ(readAll(c.data, c.reads, false, Source::file), c.log);
        for (const Source source : {Source::pipe, Source::typed}) {
            EXPECT_EQ(readAll(c.data, c.reads, true, source),
                      readAll(c.data, c.reads, false, source))
                << (source == Source::pipe ? "pipe" : "typed");
        }
    }
}

} // namespace
