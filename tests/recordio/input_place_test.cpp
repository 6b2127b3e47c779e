// The line of a READ error's report that says where in the input it was met:
// the text of the field as shown, and the places counted across the ends of
// blocks, bytes given back, pipes and typed lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recordio/read_statement.h"
#include "recordio/record_io.h"
#include "tests/recordio/engine_run.h"

using namespace peltovar;
using namespace std::string_literals;

namespace {

// Checks how a failing READ names its place, first through the text formatter alone and then
// through whole runs. Each row of the second table is replayed once per source it lists: the
// source settles the unit and the platform's input, the lambda performs the row's READs in order,
// and the end of the log is compared with the expected place. The READs of a row share one
// RecordIo, so an earlier one decides where a later one starts.
constexpr int KEYBOARD = 5;
constexpr int DATA = 9;

// Up to 40 characters of the field are shown, counted before escaping: 39 sevens and a tab fill
// the limit although the tab prints as two characters. Dots follow the closing quote only when
// something was cut off.
TEST(InputPlace, AFieldsTextIsQuotedWithItsControlCharactersAsEscapes) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"12x4", "\"12x4\""},
        {"a\tb\rc\nd", "\"a\\tb\\rc\\nd\""},
        {"1\x1a" "2\x7f\x01", "\"1\\x1A2\\x7F\\x01\""},
        {"say \"x\\y\"", "\"say \\\"x\\\\y\\\"\""},
        {std::string(40, '7'), "\"" + std::string(40, '7') + "\""},
        {std::string(40, '7') + "8", "\"" + std::string(40, '7') + "\"..."},
        {std::string(39, '7') + "\t8", "\"" + std::string(39, '7') + "\\t\"..."},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedFieldText(c.text), c.shown) << c.text;
}

// One READ of a run, of `count` integers: free format (no format) or with a format.
struct Read {
    const char* format;
    int count;
};

TEST(InputPlace, PlacesAreCountedWhereverTheBlocksOfTheInputEnd) {
    // The text after these starts at column 1023, so with blocks of 1,024 bytes the 12 of "12x4"
    // ends one block and x4 begins the next.
    const std::string blanks1022(1022, ' ');
    std::string pairs;
    for (int i = 0; i < 300; ++i) pairs += "1 2\n";
    const struct {
        const char* what;
        std::string data;
        std::vector<Read> reads;
        // Where the data are read from: the data file, standard input as a
        // pipe, or typed (a record is left open on a file only).
        std::string sources;
        std::string place;
    } cases[] = {
        {"a row after the first block", pairs + "3 4x\n", {{nullptr, 602}}, "file pipe",
         "line 301, column 3: \"4x\""},
        {"a value across the end of a block", blanks1022 + "12x4\n", {{nullptr, 1}}, "file pipe",
         "line 1, column 1023: \"12x4\""},
        {"a value ended by a CR that ends its block", std::string(1021, ' ') + "1x\r\n",
         {{nullptr, 1}}, "file pipe", "line 1, column 1022: \"1x\""},
        {"a repeat count", "2*3 4*x*1\n", {{nullptr, 4}}, "file pipe", "line 1, column 7: \"x\""},
        {"a field after a move left within the block", "123x5\n",
         {{"(I3,TL3,I1,\\)", 2}, {"(I3)", 1}}, "file", "line 1, column 2: \"23x\""},
        {"a field after a move left before the block", blanks1022 + "123x5\n",
         {{"(T1023,I3,TL3,I1,\\)", 2}, {"(I3)", 1}}, "file", "line 1, column 1024: \"23x\""},
        {"a field of the second record", "1\n 7 x\n", {{"(I2/I2,I2)", 3}}, "file pipe",
         "line 2, column 3: \" x\""},
        {"a format error", "1 2 3\n", {{"(I2,I2", 3}}, "file pipe", "line 1, column 5"},
        {"the end of the data without a line end", "1 2\n3", {{nullptr, 4}}, "file pipe",
         "the input ended at line 2, column 2"},
        {"a typed row", "1 2\n\n3 y\n", {{nullptr, 2}, {nullptr, 2}}, "typed pipe",
         "line 3 of standard input, column 3: \"y\""},
        {"a typed row after an unfinished one", "1 2 9\n3 y\n", {{nullptr, 2}, {nullptr, 2}}, "typed pipe",
         "line 2 of standard input, column 3: \"y\""},
        {"the end of typed lines", "1\n2\n", {{nullptr, 3}}, "typed pipe",
         "the input ended at line 3 of standard input, column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string source : {"file", "typed", "pipe"}) {
            if (c.sources.find(source) == std::string::npos) continue;
            SCOPED_TRACE(source);
            const bool typed = source == "typed";
            const bool pipe = source == "pipe";
            peltovar::testing::LoggedRun run;
            run.withPlaces = true;
            run.platform.inputIsTerminal = typed;
            const int unit = source == "file" ? DATA : KEYBOARD;
            if (unit == KEYBOARD) {
                run.platform.standardInput = c.data;
                run.platform.inputIsPipe = pipe;
                // Pipe reads are cut after bytes 7, 307, 607 and so on, which for "2*3 4*x*1"
                // falls right after the bad x.
                for (std::size_t at = 7; pipe && at < c.data.size(); at += 300)
                    run.platform.inputBreaks.push_back(at);
            } else {
                run.addFile("data.txt", c.data);
            }
            const std::string log = run([&](RecordIo& io) {
                if (unit == DATA) io.openUnit(DATA, "data.txt", OpenStatus::OLD);
                for (const Read& r : c.reads) {
                    std::vector<std::int32_t> values(static_cast<std::size_t>(r.count));
                    std::vector<ItemDescriptor> items;
                    // The items point into values, which therefore must not be resized before the
                    // READ ends.
                    for (std::int32_t& v : values) items.push_back(ItemDescriptor::integer(&v));
                    if (r.format == nullptr) {
                        io.beginFreeRead(unit, items);
                        io.endFreeRead();
                    } else {
                        io.beginFormattedRead(unit, run.format(r.format), items);
                        io.endFormattedRead();
                    }
                }
            });
            // The message line starts with the same dash, so the search runs from the back to find
            // the place.
            const std::size_t at = log.rfind("\r\n- ");
            ASSERT_NE(at, std::string::npos) << log;
            std::string place = c.place;
            if (unit == KEYBOARD && !c.sources.starts_with("typed"))
                place.insert(place.find(", column"), " of standard input");
            EXPECT_EQ(log.substr(at + 4), place + "\r\n");
        }
    }
}

}  // namespace
