// Array items written as their values one at a time would be (runs, strides, pairs), strided reads.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "recordio/record_io.h"
#include "tests/recordio/engine_run.h"
#include "tests/test_support.h"

using namespace peltovar;
using peltovar::testing::EngineRun;
using peltovar::testing::firstDifference;

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double INFINITE = std::numeric_limits<double>::infinity();

// 32-bit integers, held `spacing` elements apart (a row of a table stored
// column by column).
struct Ints {
    std::vector<std::int32_t> values;
    std::int32_t spacing = 1;
};
struct Reals {
    std::vector<double> values;
};
// Reals, each followed by its one-character flag, as far as both go.
struct Pairs {
    std::vector<double> values;
    std::string flags;
};
using Piece = std::variant<std::int32_t, std::string, Ints, Reals, Pairs>;

// The pieces as items: an array item, a strided one, an interleaved pair.
void putAsItems(RecordIo& io, const Piece& piece) {
    if (auto* i = std::get_if<std::int32_t>(&piece)) {
        io.putInteger(*i);
    } else if (auto* t = std::get_if<std::string>(&piece)) {
        io.putText(*t);
    } else if (auto* ints = std::get_if<Ints>(&piece)) {
        // The other cells of the storage hold a value that must not show.
        const auto n = static_cast<std::int32_t>(ints->values.size());
        std::vector<std::int32_t> storage(ints->values.size() * ints->spacing, -999999);
        for (std::int32_t k = 0; k < n; ++k) storage[k * ints->spacing] = ints->values[k];
        io.putItem(ints->spacing == 1
                       ? ItemDescriptor::integer(storage.data(), n)
                       : ItemDescriptor::integer(storage.data(), n, ints->spacing * 4));
    } else if (auto* reals = std::get_if<Reals>(&piece)) {
        io.putItem(ItemDescriptor::real(reals->values.data(),
                                        static_cast<std::int32_t>(reals->values.size())));
    } else {
        const Pairs& p = std::get<Pairs>(piece);
        io.putInterleaved(
            ItemDescriptor::real(p.values.data(), static_cast<std::int32_t>(p.values.size())),
            ItemDescriptor::characters(p.flags.data(), static_cast<std::int32_t>(p.flags.size())));
    }
}

// The same values one at a time: the reference.
void putOneByOne(RecordIo& io, const Piece& piece) {
    if (auto* i = std::get_if<std::int32_t>(&piece)) {
        io.putInteger(*i);
    } else if (auto* t = std::get_if<std::string>(&piece)) {
        io.putText(*t);
    } else if (auto* ints = std::get_if<Ints>(&piece)) {
        for (std::int32_t v : ints->values) io.putInteger(v);
    } else if (auto* reals = std::get_if<Reals>(&piece)) {
        for (double v : reals->values) io.putDouble(v);
    } else {
        const Pairs& p = std::get<Pairs>(piece);
        for (std::size_t k = 0; k < std::max(p.values.size(), p.flags.size()); ++k) {
            if (k < p.values.size()) io.putDouble(p.values[k]);
            if (k < p.flags.size()) io.putText(std::string(1, p.flags[k]));
        }
    }
}

std::vector<std::int32_t> count(std::int32_t n) {
    std::vector<std::int32_t> values;
    for (std::int32_t k = 1; k <= n; ++k) values.push_back(k * 37 % 1000 - 300);
    return values;
}

struct ArrayCase {
    std::string format;
    std::vector<Piece> pieces;
};

// The case written as items and one value at a time give the same bytes and
// the same end, on a file and on a UTF-8 terminal, where literal text is marked.
void expectTheBytesOfOneAtATime(const ArrayCase& c) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(c.format + (terminal ? " on a UTF-8 terminal" : ""));
        EngineRun items, reference;
        const int unit = terminal ? 6 : 7;
        auto write = [&](EngineRun& run, auto put) {
            run.platform.outputIsTerminal = terminal;
            run.platform.utf8Locale = terminal;
            return run([&](RecordIo& io) {
                io.openUnit(7, "out.lst", OpenStatus::UNKNOWN);
                io.beginWrite(unit, run.format(c.format));
                for (const Piece& piece : c.pieces) put(io, piece);
                io.endWrite();
            });
        };
        EXPECT_EQ(write(items, putAsItems), write(reference, putOneByOne));
        EXPECT_EQ(firstDifference(reference.file("out.lst"), items.file("out.lst")), "");
        EXPECT_EQ(firstDifference(reference.platform.standardOutput, items.platform.standardOutput),
                  "");
        EXPECT_EQ(firstDifference(reference.platform.standardError, items.platform.standardError),
                  "");
    }
}

TEST(ArrayItems, GiveTheBytesOfTheirValuesWrittenOneAtATime) {
    const std::vector<double> forty(40, -12.3456);
    const ArrayCase cases[] = {
        // Runs that end with the repeat and go on after a reversion or with
        // the next descriptor after literal text and moves.
        {"(6I7)", {Ints{count(20)}}},
        {"(' ',I3,3I5,TR5,'|',2I4)", {Ints{count(6)}}},
        {"(' ',I3,F8.2,100F10.3)", {std::int32_t{5}, Reals{{2.5}}, Reals{forty}, Reals{forty}}},
        {"(3F7.2/(2F8.1))", {Reals{{1.5, -2.25, 3.0, 4.0, 5.5, -6.0, 7.25}}}},
        // A record longer than its first storage.
        {"(200I6)", {Ints{count(200)}}},
        // Asterisks, NaN and the infinities in the middle of a run.
        {"(5I3)", {Ints{{1, 12345, -99, 7, 1000}}}},
        {"(4F6.2)", {Reals{{1.5, 12345.0, -0.004, 2.25}}}},
        {"(5F9.3)", {Reals{{1.0, NOT_A_NUMBER, -INFINITE, INFINITE, 2.5}}}},
        {"(3F4.1)", {Reals{{NOT_A_NUMBER, -INFINITE, 1.0}}}},
        // Plus signs, zero digits, the scale factor, other descriptors.
        {"(SP,3I4,S,2I4)", {Ints{{0, 5, -5, 6, 0}}}},
        {"(SP,3F7.1)", {Reals{{0.0, INFINITE, -1.25}}}},
        {"(I3,3I3.0)", {Ints{{1, 0, 7, 0}}}},
        {"(2P,3F8.2,-1P,2F8.3)", {Reals{{1.5, -0.25, 3.0, 42.0, 0.5}}}},
        {"(3I4.3,2Z9)", {Ints{{1, -2, 3, 255, -1}}}},
        {"(2F7.2,2E11.3,G10.3)", {Reals{{1.0, 2.0, 3.0, 4.0, 5.0}}}},
        // Runs over characters already in the record after a move left.
        {"(A,TL12,4I3)", {std::string("abcdefghijkl"), Ints{{1, 22, 333, 4444}}}},
        {"(A,T1,3F5.1)", {std::string("abcdefghijklmnop"), Reals{{0.25, 1.0, -7.5}}}},
        {"(A,T1,3I3.0)", {std::string("abcdefg"), Ints{{0, 0, 0}}}},
        // A strided item: one row of a table stored column by column.
        {"(5I4)", {Ints{{3, 1, 4, 1, 5}, 7}}},
        {"(6I7/(TR32,6I7/))", {Ints{count(14), 819}}},
        // Interleaved pairs over a group with a slash, and pairs of which
        // one item is longer.
        {"(' ',3(F6.2,A)/(4X,3(F6.2,A)/))",
         {Pairs{{1.5, -3.25, 0.0, 4.0, 9.75, -0.5, 2.0}, "# !  #!"}}},
        {"(' ',I3,2(F6.2,A))", {std::int32_t{9}, Pairs{{1.5, 2.5}, "#"}}},
        {"(10(F5.1,A))", {Pairs{{1.5}, "abc"}}},
        // The passes of a group of exactly two descriptors taken at once,
        // and groups that are not such a group.
        {"(4(F6.2,A3),I2)", {Pairs{{1.5, -2.0, 3.25, 4.0, 5.0}, "ab#!c"}, std::int32_t{7}}},
        {"(2(2(F5.1,A)),I2)", {Pairs{{1.0, 2.0, 3.0, 4.0}, "wxyz"}, std::int32_t{3}}},
        {"(3(E10.3,A))", {Pairs{{1.0, -2.0, 3.0}, "abc"}}},
        {"(3(F6.2,1X,A))", {Pairs{{1.0, -2.0, 3.0}, "abc"}}},
        {"(3(2F6.2,A))", {Pairs{{1.0, -2.0, 3.0, 4.0}, "abcd"}}},
        {"(3(F6.2,I2))", {Pairs{{1.0, -2.0, 3.0}, "abc"}}},
        {"(' ',F4.1,A,4(F6.2,I3))", {Pairs{{1.0, -2.0}, "ab"}}},
        // Further lists that go on in the group where the last one left it.
        {"(' ',5(F6.2,A)/)",
         {Pairs{{1.0, 2.0}, "ab"}, Pairs{{3.0, 4.0}, "cd"}, Pairs{{5.0, 6.0, 7.0}, "efg"}}},
        {"(' ',3(F6.2,A)/(' ',3(F6.2,A)/))",
         {Pairs{{1.0, 2.0}, "ab"}, Pairs{{3.0, 4.0, 5.0}, "cde"}, Pairs{{6.0, 7.0}, "fg"}}},
        // A run that meets a descriptor of another type fails there.
        {"(2I3,F5.1)", {Ints{count(3)}}},
        {"(2F5.1,A)", {Reals{{1.0, 2.0, 3.0}}}},
    };
    for (const ArrayCase& c : cases) expectTheBytesOfOneAtATime(c);
}

// Draws of a generator whose sequence the standard fixes, so that the cases
// are the same with every library.
struct Draw {
    std::mt19937 bits{20270104};
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(bits() % n); }
    template <typename T, std::size_t N>
    const T& of(const T (&list)[N]) {
        return list[below(N)];
    }
};

std::vector<std::int32_t> drawIntegers(Draw& draw, std::int32_t n) {
    const std::int32_t edges[] = {0,     1,      -1,    7,     -99,        999,
                                  1000,  12345,  -12345, 99999, 2147483647, -2147483647 - 1};
    std::vector<std::int32_t> values;
    for (std::int32_t k = 0; k < n; ++k) {
        values.push_back(draw.below(3) == 0 ? draw.of(edges)
                                            : static_cast<std::int32_t>(draw.below(10001)) - 5000);
    }
    return values;
}

std::vector<double> drawReals(Draw& draw, std::int32_t n) {
    const double edges[] = {0.0,   -0.0,  0.005,  0.015, -2.5,        1e10,     1e-300,
                            0.125, 123.456, -99.995, NOT_A_NUMBER, INFINITE, -INFINITE};
    std::vector<double> values;
    for (std::int32_t k = 0; k < n; ++k) {
        values.push_back(draw.below(3) == 0
                             ? draw.of(edges)
                             : (static_cast<double>(draw.below(2000001)) - 1e6) / 1000.0);
    }
    return values;
}

// A format of controls and runs of one descriptor family, with or without a
// group to revert to, and the pieces it writes (an array item, strided or
// not, or an interleaved pair, sometimes followed by a second list).
ArrayCase drawCase(Draw& draw) {
    const char* const controls[] = {"", "' ',", "SP,", "2X,", "T3,", "'ab',TL1,", "/,", "1P,"};
    const char* const integerFields[] = {"I1", "I3", "I6", "I7", "I11", "I4.3", "I3.0", "Z4", "Z9"};
    const char* const realFields[] = {"F6.2", "F8.2", "F10.3", "F4.1", "F9.0",
                                      "E11.3", "G10.3", "F5.1", "D12.4"};
    const char* const fixedFields[] = {"F6.2", "F8.2", "F10.3", "F4.1", "F5.1"};
    const char* const between[] = {",", ",'|',", ",/,", ",1X,"};
    ArrayCase c;
    const std::uint32_t kind = draw.below(3);
    auto repeat = [&] { return std::to_string(1 + draw.below(7)); };
    const std::string control = draw.of(controls);
    if (kind == 2) {
        const std::string pair =
            std::string("(") + draw.of(fixedFields) + (draw.below(2) ? ",A)" : ",A3)");
        c.format = "(" + control + repeat() + pair +
                   (draw.below(2) ? "/(4X," + repeat() + pair + "/))" : ")");
    } else {
        auto field = [&] { return kind == 0 ? draw.of(integerFields) : draw.of(realFields); };
        const std::string first = repeat() + field();
        const std::string second = repeat() + field();
        c.format = "(" + control + first + draw.of(between) + second +
                   (draw.below(2) ? ",(" + repeat() + field() + "))" : ")");
    }
    const std::uint32_t lists = 1 + draw.below(2);
    for (std::uint32_t l = 0; l < lists; ++l) {
        const auto n = static_cast<std::int32_t>(1 + draw.below(30));
        if (kind == 0) {
            const auto spacing = static_cast<std::int32_t>(draw.below(2) ? 1 : 1 + draw.below(5));
            c.pieces.push_back(Ints{drawIntegers(draw, n), spacing});
        } else if (kind == 1) {
            c.pieces.push_back(Reals{drawReals(draw, n)});
        } else {
            std::string flags;
            // Mostly a flag for each value; sometimes fewer or more.
            const char marks[] = {' ', '#', '!', '*'};
            const std::uint32_t flagCount =
                draw.below(4) == 0 ? draw.below(31) : static_cast<std::uint32_t>(n);
            for (std::uint32_t k = 0; k < flagCount; ++k) flags += draw.of(marks);
            c.pieces.push_back(Pairs{drawReals(draw, n), flags});
        }
    }
    return c;
}

TEST(ArrayItems, DrawnFormatsAndValuesGiveTheBytesOfTheirValuesWrittenOneAtATime) {
    Draw draw;
    for (int k = 0; k < 300; ++k) {
        SCOPED_TRACE("drawn case " + std::to_string(k + 1));
        expectTheBytesOfOneAtATime(drawCase(draw));
    }
}

// A strided item read in free format and with a format: a row of a table
// stored column by column takes the values; the other cells keep theirs.
TEST(ArrayItems, StridedItemsAreReadIntoTheirElements) {
    for (const char* format : {"", "(3I3)"}) {
        SCOPED_TRACE(*format ? format : "free format");
        EngineRun run;
        run.addFile("data.txt", " 11 12 13\n");
        std::vector<std::int32_t> table(3 * 4, 0);  // 4 rows, 3 columns
        run([&](RecordIo& io) {
            io.openUnit(5, "data.txt", OpenStatus::OLD);
            const ItemDescriptor row = ItemDescriptor::integer(table.data() + 1, 3, 4 * 4);
            if (*format) {
                io.beginFormattedRead(5, run.format(format), {&row, 1});
                io.endFormattedRead();
            } else {
                io.beginFreeRead(5, {&row, 1});
                io.endFreeRead();
            }
        });
        EXPECT_EQ(table, (std::vector<std::int32_t>{0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0}));
    }
}

}  // namespace

// A run of one descriptor over an array item is read field by field whatever
// the descriptor: I fields into integers, the others by their editing, and
// an error names the column of the field in the run that failed.
TEST(ArrayItems, RunsOfOneDescriptorAreReadIntoEachElement) {
    struct RunCase {
        const char* format;
        const char* data;
        bool integers;
        const char* values;
        const char* log;
    };
    const RunCase cases[] = {
        {"(3I4)", "  11  12  13\n", true, "11 12 13", ""},
        {"(3F4.1)", " 1.5 2.5 3.5\n", false, "1.5 2.5 3.5", ""},
        {"(3I4)", "  11  1x  13\n", true, "11 0 0",
         "\r\nrun-time error F6101: READ(data.txt)\r\n- invalid INTEGER\r\n- line 1, column 5: \"  1x\"\r\n"},
        {"(3I4)", "  11  12  13\n", false, "0 0 0",
         "\r\nrun-time error F6206: READ(data.txt)\r\n- E, F, D or G edit descriptor expected for REAL\r\n"
         "- line 1, column 1\r\n"},
        {"(3F4.1)", " 1.5 2.5 3.5\n", true, "0 0 0",
         "\r\nrun-time error F6207: READ(data.txt)\r\n- I edit descriptor expected for INTEGER\r\n- line 1, column 1\r\n"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.data);
        peltovar::testing::LoggedRun run;
        run.withPlaces = true;
        run.addFile("data.txt", c.data);
        std::vector<std::int32_t> integers(2 * 3, 0);
        std::vector<double> reals(2 * 3, 0.0);
        const std::string log = run([&](RecordIo& io) {
            io.openUnit(5, "data.txt", OpenStatus::OLD);
            const ItemDescriptor row = c.integers ? ItemDescriptor::integer(integers.data(), 3, 2 * 4)
                                                  : ItemDescriptor::real(reals.data(), 3, 2 * 8);
            io.beginFormattedRead(5, run.format(c.format), {&row, 1});
            io.endFormattedRead();
        });
        std::string shown;
        for (int k = 0; k < 3; ++k) {
            if (!shown.empty()) shown += ' ';
            if (c.integers) {
                shown += std::to_string(integers[2 * k]);
            } else {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%g", reals[2 * k]);
                shown += buffer;
            }
        }
        EXPECT_EQ(shown, c.values);
        EXPECT_EQ(log, c.log);
    }
}
