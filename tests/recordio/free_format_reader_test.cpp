// The free-format READ statement over an in-memory input: separators, repeats,
// nulls, slash, line ends, storing by class, and where the next READ begins.
#include "recordio/free_format_reader.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "recordio/error_catalogue.h"
#include "tests/test_support.h"

using namespace peltovar;

namespace {

// A run-time error raised by the reader or by the input.
struct RaisedError {
    int number;
};

// Input over a string: records end at LF, and data that end without one get
// a final LF. Reading past the end is the end-of-file error.
//
// With a block size the source also offers its bytes to be scanned in place,
// as a unit's buffer does: up to the end of the current block of that many
// bytes, so that values meet the end of the buffered bytes at every place.
// Like a unit's buffer, the block is overwritten when the next one is read.
class StringSource : public InputSource {
public:
    // No block size: the reader takes every byte with nextInputChar.
    static constexpr std::size_t UNBUFFERED = 0;

    explicit StringSource(std::string data, std::size_t blockSize = UNBUFFERED)
        : data_(std::move(data)), blockSize_(blockSize) {
        if (!data_.empty() && data_.back() != '\n') data_ += '\n';
    }
    int nextInputChar() override {
        ++charsAsked;
        if (position_ >= data_.size()) throw RaisedError{ERR_END_OF_FILE};
        if (blockSize_ != UNBUFFERED) loadBlock();
        return static_cast<unsigned char>(data_[position_++]);
    }
    void ungetInputChar() override { --position_; }
    void skipRestOfRecord() override {
        while (nextInputChar() != '\n') {
        }
    }
    [[noreturn]] void raise(int errorNumber) override { throw RaisedError{errorNumber}; }
    std::string_view bufferedBytes() override {
        if (blockSize_ == UNBUFFERED) return {};
        // Asking for bytes at the end of the data is asking for the next byte.
        if (position_ >= data_.size()) throw RaisedError{ERR_END_OF_FILE};
        loadBlock();
        return std::string_view(block_).substr(position_ - blockStart_);
    }
    void takeBuffered(std::size_t count) override {
        // A record end is never taken in place.
        EXPECT_EQ(data_.substr(position_, count).find('\n'), std::string::npos)
            << "took [" << peltovar::testing::visible(data_.substr(position_, count)) << "]";
        position_ += count;
        ++takes;
    }
    // With `takesRecordEnds`, a record end in the current block is taken
    // with the bytes before it, as a unit's buffer takes it.
    bool takeRecordEnd(std::size_t count) override {
        if (!takesRecordEnds || blockSize_ == UNBUFFERED) return false;
        std::size_t at = position_ + count;
        if (at < data_.size() && data_[at] == '\r') ++at;
        if (at >= blockStart_ + block_.size() || data_[at] != '\n') return false;
        position_ = at + 1;
        ++recordEnds;
        return true;
    }

    bool takesRecordEnds = false;
    // The calls that took bytes: one by one, in place, and a record end at once.
    int charsAsked = 0;
    int takes = 0;
    int recordEnds = 0;

    // What the next READ would see.
    std::string rest() const { return data_.substr(position_); }

private:
    // The block that holds the next byte, in the one buffer of the source.
    void loadBlock() {
        const std::size_t start = position_ / blockSize_ * blockSize_;
        if (start == blockStart_ && !block_.empty()) return;
        blockStart_ = start;
        block_.assign(data_, start, blockSize_);
    }

    std::string data_;
    std::size_t blockSize_;
    std::size_t position_ = 0;
    std::string block_;
    std::size_t blockStart_ = 0;
};

// Sources that a statement should read alike: byte by byte, and in place with
// blocks of these sizes (a block of one byte ends every value at its end).
const std::size_t BLOCK_SIZES[] = {StringSource::UNBUFFERED, 1, 2, 3, 4, 5, 7, 11, 1024};

void transferItem(FreeFormatReader& reader, const ItemDescriptor& item) {
    reader.transfer(std::span<const ItemDescriptor>(&item, 1));
}

// Elements start with these marks, so that a null value shows as "null".
constexpr std::int32_t INTEGER_MARK = -123456;
constexpr double REAL_MARK = -654.321;

std::string shortest(double value) {
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// One READ statement of `count` integers: the values as "[12 null 3]", or the
// error raised as "F6502".
std::string readIntegers(StringSource& source, int count) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(count), INTEGER_MARK);
    FreeFormatReader reader;
    try {
        reader.begin(source);
        transferItem(reader, ItemDescriptor::integer(values.data(), count));
        reader.end();
    } catch (const RaisedError& error) {
        return "F" + std::to_string(error.number);
    }
    std::string text;
    for (std::int32_t v : values) {
        text += text.empty() ? "" : " ";
        text += v == INTEGER_MARK ? "null" : std::to_string(v);
    }
    return "[" + text + "]";
}

std::string readReals(StringSource& source, int count) {
    std::vector<double> values(static_cast<std::size_t>(count), REAL_MARK);
    FreeFormatReader reader;
    try {
        reader.begin(source);
        transferItem(reader, ItemDescriptor::real(values.data(), count));
        reader.end();
    } catch (const RaisedError& error) {
        return "F" + std::to_string(error.number);
    }
    std::string text;
    for (double v : values) {
        text += text.empty() ? "" : " ";
        text += v == REAL_MARK ? "null" : shortest(v);
    }
    return "[" + text + "]";
}

struct ReadCase {
    const char* input;
    int count;
    const char* values;  // "[...]" or the error number
    const char* rest = "";  // what is left for the next READ (after a success)
};

// Each input is followed by a line "N" where the next READ should begin.
const ReadCase INTEGER_CASES[] = {
    {"12 7\nN", 2, "[12 7]", "N\n"},
    {"12,7\nN", 2, "[12 7]", "N\n"},
    {"12 , 7\nN", 2, "[12 7]", "N\n"},
    {"12\t7\nN", 2, "[12 7]", "N\n"},
    {"12\n7\nN", 2, "[12 7]", "N\n"},
    {"12\n\n   \n\t\n7\nN", 2, "[12 7]", "N\n"},
    {"12\r\n7\nN", 2, "[12 7]", "N\n"},
    {"12\rskipped\n7\nN", 2, "[12 7]", "N\n"},
    {"1,,3\nN", 3, "[1 null 3]", "N\n"},
    {"1 , , 3\nN", 3, "[1 null 3]", "N\n"},
    {"1, ,3\nN", 3, "[1 null 3]", "N\n"},
    {"1,\n2\nN", 2, "[1 2]", "N\n"},
    {",\nN", 1, "[null]", "N\n"},
    {",5\nN", 2, "[null 5]", "N\n"},
    {"3*5\nN", 3, "[5 5 5]", "N\n"},
    {"3*5\nN", 4, "F6101"},
    {"3*5\n8\nN", 4, "[5 5 5 8]", "N\n"},
    {"4*7,8\nN", 3, "[7 7 7]", "N\n"},
    {"3* 5\nN", 4, "[null null null 5]", "N\n"},
    {"3*,5\nN", 4, "[null null null 5]", "N\n"},
    {"1*5 6\nN", 2, "[5 6]", "N\n"},
    {"65535*5\nN", 2, "[5 5]", "N\n"},
    {"0*5", 1, "F6502"},
    {"-2*5", 1, "F6502"},
    {"*5", 1, "F6502"},
    {"65536*5", 1, "F6502"},
    {"x*5", 1, "F6101"},
    {"2*3*4", 3, "F6503"},
    {"1*2*", 3, "F6503"},
    {"1 2 / 9\nN", 4, "[1 2 null null]", "N\n"},
    {"1/\nN", 2, "[1 null]", "N\n"},
    {"/\nN", 2, "[null null]", "N\n"},
    {"2*5/9\nN", 4, "[5 5 null null]", "N\n"},
    {"5 6 7 8 9\nN", 3, "[5 6 7]", "N\n"},
    {"5 6 7 \nN", 3, "[5 6 7]", "N\n"},
    {"5 6 7\nN", 3, "[5 6 7]", "N\n"},
    {"y", 1, "F6101"},
    {"3.5", 1, "F6101"},
    {"'y'", 1, "F6504"},
    {"(1,2)", 1, "F6504"},
    {"2*'y'", 2, "F6504"},
    {"16#1F\nN", 1, "[31]", "N\n"},
    {"#FF\nN", 1, "[255]", "N\n"},
    {"2#101\nN", 1, "[5]", "N\n"},
    {"-\nN", 1, "[0]", "N\n"},
    {"37#1", 1, "F6303"},
    {"16#1#1", 1, "F6302"},
    {"2147483647\nN", 1, "[2147483647]", "N\n"},
    {"-2147483647\nN", 1, "[-2147483647]", "N\n"},
    {"2147483648", 1, "F6100"},
    {"+2147483648", 1, "F6100"},
    // The one value beyond the decimal range that a 32-bit integer holds.
    {"-2147483648\nN", 1, "[-2147483648]", "N\n"},
    {"-2147483649", 1, "F6100"},
    // The input ends while a value is still wanted.
    {"1 2", 3, "F6501"},
    {"", 1, "F6501"},
    // A last line without its LF is read like any other, and no record
    // beyond it is needed.
    {"12", 1, "[12]", ""},
};

// Reads each case's integers with the bytes offered in blocks of every size
// and checks the values and what is left of the input.
template <std::size_t N>
void expectIntegerReads(const ReadCase (&cases)[N]) {
    for (const std::size_t blockSize : BLOCK_SIZES) {
        for (const ReadCase& c : cases) {
            StringSource source(c.input, blockSize);
            const std::string input = peltovar::testing::visible(c.input);
            const std::string values = readIntegers(source, c.count);
            EXPECT_EQ(values, c.values) << "input [" << input << "], blocks of " << blockSize;
            if (values == c.values && c.values[0] == '[') {
                EXPECT_EQ(peltovar::testing::visible(source.rest()),
                          peltovar::testing::visible(c.rest))
                    << "input [" << input << "], blocks of " << blockSize;
            }
        }
    }
}

TEST(FreeFormatReader, IntegerValues) {
    expectIntegerReads(INTEGER_CASES);
}

// Values that a scan in place takes whole, and the ones next to them that it
// must leave to the character-by-character scan.
const ReadCase PLAIN_VALUE_CASES[] = {
    {"127 885 51\nN", 3, "[127 885 51]", "N\n"},
    {"127\t885,51/9\nN", 4, "[127 885 51 null]", "N\n"},
    {"+5 -5 -0 +0\nN", 4, "[5 -5 0 0]", "N\n"},
    {"- + 7\nN", 3, "[0 0 7]", "N\n"},
    {"0012 000000000\nN", 2, "[12 0]", "N\n"},
    {"999999999 1000000000\nN", 2, "[999999999 1000000000]", "N\n"},
    {"-999999999,-1000000000\nN", 2, "[-999999999 -1000000000]", "N\n"},
    {"0000000002147483647\nN", 1, "[2147483647]", "N\n"},
    {"00000000002147483648", 1, "F6100"},
    {"-00000000002147483648 -00000000002147483649", 2, "F6100"},
    // A value at the end of its line ends the record: the next READ takes the next line.
    {"1 2\n3 4\nN", 2, "[1 2]", "3 4\nN\n"},
    {"1 2\r\n3 4\nN", 2, "[1 2]", "3 4\nN\n"},
    {"1 2\rskipped 9\n3\nN", 3, "[1 2 3]", "N\n"},
    {"1 2 \r\n3\nN", 2, "[1 2]", "3\nN\n"},
    // What a plain value runs into decides whether it is one.
    {"12x", 1, "F6101"},
    {"12.5", 1, "F6101"},
    {"12-3", 1, "F6101"},
    {"12)", 1, "F6101"},
    {"12(", 1, "F6101"},
    {"12'", 1, "F6101"},
    {"12\x1a", 1, "F6101"},
    {"1#1", 1, "F6303"},
    {"2*12 5\nN", 3, "[12 12 5]", "N\n"},
    {"12*\nN", 2, "[null null]", "N\n"},
    {"3 ,4\nN", 2, "[3 4]", "N\n"},
    {"3 ,,4\nN", 3, "[3 null 4]", "N\n"},
    {"3,\n,4\nN", 3, "[3 null 4]", "N\n"},
    {"3/4\nN", 2, "[3 null]", "N\n"},
};

TEST(FreeFormatReader, PlainValuesScannedInPlace) {
    expectIntegerReads(PLAIN_VALUE_CASES);
}

const ReadCase REAL_CASES[] = {
    {".5\nN", 1, "[0.5]", "N\n"},
    {"5.\nN", 1, "[5]", "N\n"},
    {"+1.5E-3\nN", 1, "[0.0015]", "N\n"},
    {"1.5d2\nN", 1, "[150]", "N\n"},
    {"1.5+2\nN", 1, "[150]", "N\n"},
    {"1.5E", 1, "F6103"},
    {"1,5\nN", 2, "[1 5]", "N\n"},
    {"1e400", 1, "F6104"},
    {"1e-400\nN", 1, "[0]", "N\n"},
    {"-0\nN", 1, "[0]", "N\n"},
    {"..", 1, "F6102"},
    {"2*0.25,,1\nN", 4, "[0.25 0.25 null 1]", "N\n"},
    {"'1.5'", 1, "F6504"},
    {"(1,2)", 1, "F6504"},
    {"y", 1, "F6103"},
};

// The values of a row of 4-byte integers that lies whole in the buffer are
// taken in one pass: the bytes in one step with the row's record end, or
// with the bytes before it when the source cannot take the end in place;
// a value in another form, and the next block, end the pass.
TEST(FreeFormatReader, ARowOfIntegersIsTakenInOnePass) {
    struct PassCase {
        const char* input;
        int count;
        bool recordEnds;
        const char* values;
        // The calls of each kind the READ made: byte by byte, in place, record ends.
        int charsAsked, takes, recordEndsTaken;
    };
    const PassCase cases[] = {
        {"12 -3 +45 6\nN", 4, true, "[12 -3 45 6]", 0, 0, 1},
        {"12 -3 +45 6\r\nN", 4, true, "[12 -3 45 6]", 0, 0, 1},
        // The statement's end skips the rest of the record byte by byte.
        {"12,-3, 45\t6 \nN", 4, true, "[12 -3 45 6]", 1, 1, 0},
        {"12 -3 +45 6\nN", 4, false, "[12 -3 45 6]", 1, 1, 0},
        // Fewer elements than values: the pass ends with the last element.
        {"1 2 3 4 5\nN", 3, true, "[1 2 3]", 4, 1, 0},
        // A repeat ends the pass; its values are taken one by one.
        {"1 2 3*4\nN", 5, true, "[1 2 4 4 4]", 1, 3, 0},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(peltovar::testing::visible(c.input));
        StringSource source(c.input, 1024);
        source.takesRecordEnds = c.recordEnds;
        EXPECT_EQ(readIntegers(source, c.count), c.values);
        EXPECT_EQ(source.rest(), "N\n");
        EXPECT_EQ(source.charsAsked, c.charsAsked);
        EXPECT_EQ(source.takes, c.takes);
        EXPECT_EQ(source.recordEnds, c.recordEndsTaken);
    }
}

TEST(FreeFormatReader, RealValues) {
    for (const std::size_t blockSize : BLOCK_SIZES) {
        for (const ReadCase& c : REAL_CASES) {
            StringSource source(c.input, blockSize);
            const std::string input = peltovar::testing::visible(c.input);
            const std::string values = readReals(source, c.count);
            EXPECT_EQ(values, c.values) << "input [" << input << "], blocks of " << blockSize;
            if (values == c.values && c.values[0] == '[') {
                EXPECT_EQ(peltovar::testing::visible(source.rest()),
                          peltovar::testing::visible(c.rest))
                    << "input [" << input << "], blocks of " << blockSize;
            }
        }
    }
}

TEST(FreeFormatReader, ValueAreaBound) {
    // 260 characters fit the value area; one more is an invalid number of
    // the element's class, without writing beyond the area.
    const std::string zeros(260, '0');
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        StringSource fits(zeros + "\nN", blockSize);
        EXPECT_EQ(readIntegers(fits, 1), "[0]");
        StringSource signedFits("-" + zeros.substr(1) + "\nN", blockSize);
        EXPECT_EQ(readIntegers(signedFits, 1), "[0]");
        StringSource integerTooLong(zeros + "7", blockSize);
        EXPECT_EQ(readIntegers(integerTooLong, 1), "F6101");
        StringSource realTooLong(zeros + "7", blockSize);
        EXPECT_EQ(readReals(realTooLong, 1), "F6103");
        StringSource quotedTooLong("'" + zeros + "7'", blockSize);
        EXPECT_EQ(readIntegers(quotedTooLong, 1), "F6504");
    }
}

TEST(FreeFormatReader, ByteOtherThanADigitInAValue) {
    // NUL and Ctrl-Z inside a line are characters of the value like any other.
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        StringSource nul(std::string("12\0 3\n", 6), blockSize);
        EXPECT_EQ(readIntegers(nul, 1), "F6101");
        StringSource nulAlone(std::string("\0 3\n", 4), blockSize);
        EXPECT_EQ(readIntegers(nulAlone, 1), "F6101");
    }
}

TEST(FreeFormatReader, EachReadBeginsAfterTheLastRecordTouched) {
    // The values after the last one wanted are lost; the next READ takes the
    // next line.
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        StringSource source("5 6 7 8 9\n10 11\n12\n", blockSize);
        EXPECT_EQ(readIntegers(source, 3), "[5 6 7]");
        EXPECT_EQ(readIntegers(source, 1), "[10]");
        EXPECT_EQ(readIntegers(source, 1), "[12]");
        EXPECT_EQ(source.rest(), "");
    }
}

TEST(FreeFormatReader, ValueEndingAtLineEndLeavesTheNextLine) {
    // "12" ends with its line: that line is done, and "7" is the second value.
    StringSource source("12\n7\n9\n");
    EXPECT_EQ(readIntegers(source, 2), "[12 7]");
    EXPECT_EQ(readIntegers(source, 1), "[9]");
}

TEST(FreeFormatReader, NullRepeatAtLineEndLeavesTheNextLine) {
    // The null value of "1*" ends at the end of its line; the second READ
    // must still find its answer on the next line.
    StringSource source("1*\n42\n");
    EXPECT_EQ(readIntegers(source, 1), "[null]");
    EXPECT_EQ(readIntegers(source, 1), "[42]");
    StringSource two("2*\n42\n");
    EXPECT_EQ(readIntegers(two, 2), "[null null]");
    EXPECT_EQ(readIntegers(two, 1), "[42]");
}

TEST(FreeFormatReader, PendingRepeatEndsWithItsStatement) {
    StringSource source("3*5\n7\n");
    EXPECT_EQ(readIntegers(source, 1), "[5]");
    EXPECT_EQ(readIntegers(source, 1), "[7]");
}

TEST(FreeFormatReader, NullsKeepTheElementsValues) {
    std::int32_t counts[3] = {11, 22, 33};
    double reals[2] = {0.25, 0.5};
    StringSource source("1,,3\n,2.5\n");
    FreeFormatReader reader;
    reader.begin(source);
    transferItem(reader, ItemDescriptor::integer(counts, 3));
    reader.end();
    reader.begin(source);
    transferItem(reader, ItemDescriptor::real(reals, 2));
    reader.end();
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 22);
    EXPECT_EQ(counts[2], 3);
    EXPECT_EQ(reals[0], 0.25);
    EXPECT_EQ(reals[1], 2.5);
    EXPECT_EQ(source.rest(), "");
}

TEST(FreeFormatReader, RowReadOneElementPerTransfer) {
    // A table row is one statement; its values may run over several lines.
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        std::int32_t row[4] = {0, 0, 0, 0};
        StringSource source("1 2\n\n3\n4 5\nN\n", blockSize);
        FreeFormatReader reader;
        reader.begin(source);
        for (std::int32_t& element : row) transferItem(reader, ItemDescriptor::integer(&element));
        reader.end();
        EXPECT_EQ(row[0], 1);
        EXPECT_EQ(row[1], 2);
        EXPECT_EQ(row[2], 3);
        EXPECT_EQ(row[3], 4);
        EXPECT_EQ(source.rest(), "N\n");
    }
}

TEST(FreeFormatReader, SlashStopsLaterTransfers) {
    std::int32_t row[3] = {-1, -2, -3};
    StringSource source("1 / 2 3\nN\n");
    FreeFormatReader reader;
    reader.begin(source);
    for (std::int32_t& element : row) transferItem(reader, ItemDescriptor::integer(&element));
    reader.end();
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], -2);
    EXPECT_EQ(row[2], -3);
    EXPECT_EQ(source.rest(), "N\n");
}

TEST(FreeFormatReader, ItemsWithoutElementsArePassedOver) {
    // Their addresses are never touched.
    std::int32_t value = 0;
    const ItemDescriptor items[] = {
        {ElementType::integer, nullptr, 4, 0},
        {ElementType::real, nullptr, 8, -1},
        ItemDescriptor::integer(&value),
    };
    StringSource source("7\n");
    FreeFormatReader reader;
    reader.begin(source);
    reader.transfer(items);
    reader.end();
    EXPECT_EQ(value, 7);
}

TEST(FreeFormatReader, ReadWithoutItemsSkipsOneRecord) {
    StringSource source("1 2\n3\n");
    FreeFormatReader reader;
    reader.begin(source);
    reader.end();
    EXPECT_EQ(source.rest(), "3\n");
}

// Reads one element of the given type and size from `input`; returns the
// error as "F6100", or "" and the element's bytes in `element`.
std::string readOne(const std::string& input, ElementType type, std::int32_t size, void* element,
                    std::int32_t count = 1, std::size_t blockSize = StringSource::UNBUFFERED) {
    StringSource source(input, blockSize);
    FreeFormatReader reader;
    try {
        reader.begin(source);
        transferItem(reader, {type, element, size, count});
        reader.end();
    } catch (const RaisedError& error) {
        return "F" + std::to_string(error.number);
    }
    return "";
}

TEST(FreeFormatReader, NarrowIntegersTakeOnlyValuesThatFit) {
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        std::int8_t byte = 0;
        EXPECT_EQ(readOne("127", ElementType::integer, 1, &byte, 1, blockSize), "");
        EXPECT_EQ(byte, 127);
        EXPECT_EQ(readOne("-128", ElementType::integer, 1, &byte, 1, blockSize), "");
        EXPECT_EQ(byte, -128);
        EXPECT_EQ(readOne("128", ElementType::integer, 1, &byte, 1, blockSize), "F6100");
        EXPECT_EQ(readOne("16#FF", ElementType::integer, 1, &byte, 1, blockSize), "F6100");
        std::int16_t half[2] = {5, 5};
        EXPECT_EQ(readOne("-32768 32767", ElementType::integer, 2, half, 2, blockSize), "");
        EXPECT_EQ(half[0], -32768);
        EXPECT_EQ(half[1], 32767);
        EXPECT_EQ(readOne("32768", ElementType::integer, 2, half, 1, blockSize), "F6100");
        std::int32_t word = 0;
        EXPECT_EQ(readOne("16#FFFFFFFF", ElementType::integer, 4, &word, 1, blockSize), "");
        EXPECT_EQ(word, -1);
    }
}

TEST(FreeFormatReader, SingleRealsTakeOnlyValuesInSingleRange) {
    float single[2] = {0.0f, 0.0f};
    EXPECT_EQ(readOne("0.1 3.4e38", ElementType::real, 4, single, 2), "");
    EXPECT_EQ(single[0], 0.1f);
    EXPECT_EQ(single[1], 3.4e38f);
    EXPECT_EQ(readOne("3.5e38", ElementType::real, 4, single), "F6104");
    EXPECT_EQ(readOne("-1e39", ElementType::real, 4, single), "F6104");
}

TEST(FreeFormatReader, PlainValuesOfOtherClasses) {
    // Digits alone are a value of any class; each class stores it its own way.
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        double reals[2] = {};
        EXPECT_EQ(readOne("12 -3\n", ElementType::real, 8, reals, 2, blockSize), "");
        EXPECT_EQ(reals[0], 12.0);
        EXPECT_EQ(reals[1], -3.0);
        char text[3];
        EXPECT_EQ(readOne("12 \n", ElementType::character, 3, text, 1, blockSize), "");
        EXPECT_EQ(std::string(text, 3), "12 ");
        std::int32_t flag = 0;
        EXPECT_EQ(readOne("12\n", ElementType::logical, 4, &flag, 1, blockSize), "F6504");
        double pair[2] = {};
        EXPECT_EQ(readOne("12\n", ElementType::complex, 8, pair, 1, blockSize), "F6504");
    }
}

TEST(FreeFormatReader, ValueAtALineEndWhoseRecordGoesOnInTheNextBlock) {
    // The rest of the record after a CR is skipped from the next block; the
    // value's text must not be taken from the buffer after that.
    for (const std::size_t blockSize : BLOCK_SIZES) {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        char text[2][3];
        EXPECT_EQ(readOne("914\r junk over the block\n27 5\n", ElementType::character, 3, text, 2,
                          blockSize),
                  "");
        EXPECT_EQ(std::string(text[0], 3) + std::string(text[1], 3), "91427 ");
        double reals[2] = {};
        EXPECT_EQ(readOne("1.5 -25\r junk over the block\n7\n", ElementType::real, 8, reals, 2,
                          blockSize),
                  "");
        EXPECT_EQ(reals[1], -25.0);
        std::int16_t halves[2] = {};
        EXPECT_EQ(readOne("1 -25\r junk over the block\n7\n", ElementType::integer, 2, halves, 2,
                          blockSize),
                  "");
        EXPECT_EQ(halves[1], -25);
    }
}

TEST(FreeFormatReader, CharacterLogicalAndComplexElements) {
    char text[6];
    EXPECT_EQ(readOne("'it''s'", ElementType::character, 6, text), "");
    EXPECT_EQ(std::string(text, 6), "it's  ");
    EXPECT_EQ(readOne("'a, b/ c'", ElementType::character, 6, text), "");
    EXPECT_EQ(std::string(text, 6), "a, b/ ");
    // A constant may go on in the next record, after its first character.
    EXPECT_EQ(readOne("'ab\n-cd'", ElementType::character, 6, text), "");
    EXPECT_EQ(std::string(text, 6), "abcd  ");
    char pair[2][2];
    EXPECT_EQ(readOne("'ab'\n'cd'", ElementType::character, 2, pair, 2), "");
    EXPECT_EQ(std::string(pair[0], 2) + std::string(pair[1], 2), "abcd");

    std::int32_t flags[3] = {7, 7, 7};
    EXPECT_EQ(readOne("T .false. t", ElementType::logical, 4, flags, 3), "");
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    EXPECT_EQ(flags[2], 1);
    EXPECT_EQ(readOne("x", ElementType::logical, 4, flags), "F6504");

    double complexes[4] = {};
    EXPECT_EQ(readOne("(1.5, -2) 2*( 3 ,\n 4 )", ElementType::complex, 8, complexes, 2), "");
    EXPECT_EQ(complexes[0], 1.5);
    EXPECT_EQ(complexes[1], -2.0);
    EXPECT_EQ(complexes[2], 3.0);
    EXPECT_EQ(complexes[3], 4.0);
    EXPECT_EQ(readOne("1.5", ElementType::complex, 8, complexes), "F6504");
    EXPECT_EQ(readOne("(1.5x,2)", ElementType::complex, 8, complexes), "F6103");
}

}  // namespace
