// The formatted READ statement: fields taken from the input record by the descriptors of a format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/error_catalogue.h"
#include "recordio/format_interpreter.h"
#include "recordio/item_descriptor.h"
#include "recordio/read_end.h"
#include "recordio/statement.h"
#include "recordio/unit_input.h"

namespace peltovar {

// How a field's text stands in a report: quoted, its control characters,
// quote and backslash as escapes, cut after its first FIELD_SHOWN_LIMIT
// characters (then "..." follows).
inline constexpr std::size_t FIELD_SHOWN_LIMIT = 40;
std::string quotedFieldText(std::string_view text);

// What a READ statement of either kind holds: the input side of its unit.
class ReadStatement : public Statement {
protected:
    ReadStatement(UnitTable& units, UnitEntry& entry)
        : Statement(StatementKind::read, units, entry), input_(units) {
        input_.bind(&entry);
    }
    ~ReadStatement() = default;
    ReadStatement(const ReadStatement&) = delete;
    ReadStatement& operator=(const ReadStatement&) = delete;
    // Where error `number` was met: where the input ended for an end of
    // file, where it stood for an error of the unit's input, else the place
    // `field` of the field whose text is `text`.
    std::string whereLine(int number, InputPlace field, std::string_view text) const;
    // The READ begins: none past the end of the file, and a read from the
    // console sends the output so far first.
    void beginReading() {
        if (unit_->atEnd) runTimeError(ERR_BEYOND_END_OF_FILE);
        units_.console().startRead(*unit_);
    }

    UnitInput input_;
};

// A formatted READ. The characters of the record read so far are kept in
// storage the engine lends it, so that moves left can go back over them.
class FormattedRead final : public ReadStatement, public FormatActions {
public:
    FormattedRead(UnitTable& units, UnitEntry& entry, std::vector<char>& record)
        : ReadStatement(units, entry), inRecord_(record) {}

    // The statement begins with the format and its first items.
    void begin(FormatProgram program, std::span<const ItemDescriptor> items);
    // Each item's elements, a run of passes of one descriptor at a time.
    void transfer(std::span<const ItemDescriptor> items);
    // The final scan, and the record left as the format says.
    ReadEnd end();

    void literal(const std::uint8_t*, std::int32_t) override { runTimeError(ERR_LITERAL_ON_INPUT); }
    void newRecord() override;
    void tabTo(std::int32_t column) override;
    void tabLeft(std::int32_t count) override;
    void tabRight(std::int32_t count) override;
    std::int64_t tabPosition() override;
    void tabPlace(std::int64_t position) override;
    // An error of the format names the place it was met, not a field.
    [[noreturn]] void formatError(int number) override {
        fieldFrom_ = -1;
        runTimeError(number);
    }
    // Where in its input error `number` was met, for the report.
    std::string where(int number) const;

private:
    // Takes up to `width` columns from the current one: those read already,
    // then the unit's buffered bytes, refilled as they run out. Stops before
    // the record's end and, with `commaEnds`, after a comma (`comma` tells).
    // The columns taken stand in inRecord_ from the column where they began;
    // returns how many there are without the comma.
    std::int64_t readColumns(std::int64_t width, bool commaEnds, bool& comma);
    // One block of readColumns: those of the columns the unit's buffer holds.
    std::int64_t readBufferedColumns(std::int64_t width, bool commaEnds, bool& comma);
    // Adds `count` characters to the record from column `from`, its last
    // column read before them; `available` of them may be read.
    void appendColumns(std::int64_t from, const char* chars, std::size_t count, std::size_t available);
    // The characters of a numeric field: a comma ends it; in positioned mode
    // the rest of its width is taken after the comma. Returns how many there
    // are before the comma, as readColumns.
    std::int64_t readNumericField(std::int64_t width);
    // I editing: the field's text, converted and stored by the characters
    // it keeps (F6101, F6100, F6302, F6303 for a text that is no valid
    // integer for the element).
    void readIntegerField(std::int32_t width, std::int32_t size, char* element);
    // F6100 for a value outside a 1- or 2-byte element.
    void storeIntegerElement(std::int32_t value, std::int32_t size, char* element);
    void carryOutMove();
    // The fields of `run` elements from `element` on, each by the descriptor
    // `offered` for the run.
    void readRunBy(const ItemDescriptor& item, char* element, std::int64_t run, const DataDescriptor* offered);
    // Every field but an I field.
    void editElement(const ItemDescriptor& item, char* element, const DataDescriptor& d,
                     std::uint8_t code);

    // The format's position and modes.
    FormatInterpreter interpreter_;
    std::vector<char>& inRecord_;
    // The record position: the next column, and the columns read so far.
    std::int64_t inColumn_ = 0;
    std::int64_t inMaxColumn_ = 0;
    // A move (T, TL, TR, X) waits for the next field, to column inTarget_.
    std::int64_t inTarget_ = 0;
    bool inMovePending_ = false;
    bool inRecordEnded_ = false;
    // A move left or to a column has been made: fields are taken whole.
    bool positionedMode_ = false;
    // A move went back before the block in the unit's buffer.
    bool rereadFromFile_ = false;
    // The column of the record's first character in the unit's buffer, as of
    // the refill count refillsAtStart_.
    std::int64_t blockStartColumn_ = 0;
    std::uint64_t refillsAtStart_ = 0;
    // The column of the field under way; -1 before its moves are made.
    std::int64_t fieldFrom_ = -1;
    std::uint64_t firstLine_ = 0;
};

}  // namespace peltovar
