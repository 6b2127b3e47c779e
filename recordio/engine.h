// The record I/O engine's state: the statement under way, the output record, the formatter, the readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/edit_output.h"
#include "recordio/format_interpreter.h"
#include "recordio/free_format_reader.h"
#include "recordio/input_source.h"
#include "recordio/item_descriptor.h"
#include "recordio/platform.h"
#include "recordio/record_io.h"
#include "recordio/unit_entry.h"
#include "recordio/unit_input.h"
#include "recordio/unit_table.h"

namespace peltovar {

class RecordIoEngine : public FormatActions, private StatementUnderWay {
public:
    // fileNames: the command-line arguments that name files left blank, in order.
    RecordIoEngine(Platform& platform, std::vector<std::string> fileNames);
    ~RecordIoEngine() override;

    UnitTable& units() { return units_; }

    // OPEN: the name as given, blank for the blank-name procedure.
    void openUnit(int unit, std::string_view name, OpenStatus status);
    // The entry a statement on `unit` uses, the unit opened first if need be.
    UnitEntry& lookup(int unit, bool forRead) {
        if (UnitEntry* entry = units_.find(unit, forRead)) return *entry;
        openUnit(unit, "", OpenStatus::UNKNOWN);
        return lookup(unit, forRead);
    }

    // Formatted write.
    void beginWrite(int unit, FormatProgram program);
    void putItem(const ItemDescriptor& item);
    // Single values, the same as an item of one element.
    void putInteger(std::int32_t value) { editIntegerValue(value, &value, 4); }
    void putDouble(double value) { editRealValue(value, &value, 8); }
    void putText(const char* text, std::int32_t length) { editTextValue(text, length); }
    void endWrite();
    void writeListDirected(int unit, std::span<const std::int32_t> ints,
                           std::span<const double> doubles);

    // Reads.
    void beginFreeRead(int unit, std::span<const ItemDescriptor> items);
    void continueFreeRead(std::span<const ItemDescriptor> items);
    void endFreeRead();
    void beginFormattedRead(int unit, FormatProgram program, std::span<const ItemDescriptor> items);
    void continueFormattedRead(std::span<const ItemDescriptor> items);
    void endFormattedRead();

    // FormatActions (the formatter's control instructions, output or input).
    void literal(const std::uint8_t* text, std::int32_t length) override;
    void newRecord() override;
    void tabTo(std::int32_t column) override;
    void tabLeft(std::int32_t count) override;
    void tabRight(std::int32_t count) override;
    std::int64_t tabPosition() override;
    void tabAdvance(std::int64_t count) override;
    [[noreturn]] void formatError(int number) override { runTimeError(number); }

private:
    ReportTag reportTag() const override { return {statement_, reportName_}; }
    [[noreturn]] void runTimeError(int number) { units_.runTimeError(number); }
    void beginStatement(StatementKind kind, UnitEntry& entry) {
        statement_ = kind;
        unit_ = &entry;
        reportName_ = entry.fileName;
        units_.checkInterrupt();
    }

    // Output record assembly.
    void placeChars(const char* data, std::int64_t size, bool fromLiteral = false) {
        if (size <= 0) return;
        const std::int64_t end = recordNext_ + size;
        if (end > recordRoom_ || markLiterals_) [[unlikely]] {
            placeCharsSlowly(data, size, fromLiteral);
            return;
        }
        // A single character (a flag of the report, the blank before a
        // list-directed value) is stored as it is.
        if (size == 1) {
            record_[static_cast<std::size_t>(recordNext_)] = *data;
        } else {
            std::memcpy(record_.data() + recordNext_, data, static_cast<std::size_t>(size));
        }
        recordNext_ = end;
        if (end > recordLength_) recordLength_ = end;
    }
    void placeCharsSlowly(const char* data, std::int64_t size, bool fromLiteral);
    void placeBlanks(std::int64_t count);
    // Where a field of width w ends in the record (grown first if it would
    // not hold it): numeric fields are edited in place, so that their
    // characters need no copying.
    char* fieldEnd(std::int32_t w) {
        const std::int64_t end = recordNext_ + (w > 0 ? w : 0);
        if (end > recordRoom_) [[unlikely]]
            growRecord(end);
        return record_.data() + end;
    }
    // An edited field: its leading blanks are pending blanks, which over
    // characters already written (after a move left) leave them as they are;
    // its characters are copied unless they were edited in place.
    void placeField(const EditedField& field, std::int32_t w) {
        if (field.asterisks()) [[unlikely]] {
            placeAsterisks(w);
            return;
        }
        recordNext_ += field.leadingBlanks;
        const auto offset = reinterpret_cast<std::uintptr_t>(field.text) -
                            reinterpret_cast<std::uintptr_t>(record_.data());
        if (offset != static_cast<std::uintptr_t>(recordNext_)) {
            placeChars(field.text, field.length);
            return;
        }
        if (field.length == 0) return;
        const std::int64_t end = recordNext_ + field.length;
        if (markLiterals_) [[unlikely]]
            markPlaced(recordNext_, field.length, false);
        recordNext_ = end;
        if (end > recordLength_) recordLength_ = end;
    }
    void placeAsterisks(std::int32_t w);
    void growRecord(std::int64_t end);
    void markPlaced(std::int64_t at, std::int64_t size, bool fromLiteral);
    void clearRecord();
    void endOutputRecord(bool leftOpen);
    void editIntegerValue(std::int32_t value, const void* bytes, std::int32_t size);
    void editRealValue(double value, const void* bytes, std::int32_t size);
    void editTextValue(const char* text, std::int32_t length);
    void editLogicalValue(const char* element, std::int32_t size);
    void placeHex(const void* bytes, std::int32_t size, std::int32_t w);

    // Formatted input.
    int readRecordChar();
    // Takes the characters of a numeric field outside positioned mode: up to
    // `width` of them, stopping before the end of the record or after a comma.
    // They stand in inRecord_ from the column where the field began up to
    // inColumn_; returns how many there are without the comma.
    std::int64_t takeNumericField(std::int64_t width);
    // Copies the first `count` of the unit's buffered bytes into the record
    // and takes them, as readRecordChar would one by one.
    void takeBufferedChars(std::string_view bytes, std::size_t count);
    // I editing outside positioned mode: the field's text, converted and stored.
    void readIntegerField(std::int32_t width, std::int32_t size, char* element);
    // An I field of blanks, digits and a sign that lies in the unit's
    // buffer: takes it and gives its value. False, with nothing taken, for
    // any other field.
    bool takePlainIntegerField(std::int32_t width, bool blankZero, std::int32_t& value);
    // The text of a field's characters, converted and stored (F6101, F6100,
    // F6302, F6303 for a text that is no valid integer for the element).
    void convertIntegerText(const char* chars, std::int64_t count, bool blankZero,
                            std::int32_t size, char* element);
    void storeIntegerText(const char* text, std::int64_t length, bool tooLong, std::int32_t size,
                          char* element);
    // F6100 for a value outside a 1- or 2-byte element.
    void storeIntegerElement(std::int32_t value, std::int32_t size, char* element);
    void carryOutMove();
    void readItems(std::span<const ItemDescriptor> items);
    void readElement(const ItemDescriptor& item, char* element);
    // Every field but an I field outside positioned mode.
    void editElement(const ItemDescriptor& item, char* element, const DataDescriptor& d,
                     std::uint8_t code);
    void finishFormattedRead();

    UnitTable units_;

    // Statement under way.
    StatementKind statement_ = StatementKind::none;
    UnitEntry* unit_ = nullptr;
    std::string_view reportName_;
    std::string openName_;
    bool reading_ = false;
    FormatInterpreter interpreter_;

    // Output record being built: chars [0, recordLength_), next position
    // recordNext_. Everything after recordLength_ is kept blank, so that a
    // gap left by a move needs no filling.
    static constexpr std::size_t RECORD_INITIAL_SIZE = 1024;
    std::vector<char> record_;
    // Characters may be placed up to here without growing the record (room
    // for a file record's line end is kept after it).
    std::int64_t recordRoom_ = RECORD_INITIAL_SIZE - 2;
    std::int64_t recordLength_ = 0;
    std::int64_t recordNext_ = 0;
    // Per byte of record_: 1 where it came from literal text; kept only while
    // markLiterals_ is set (a console record on a UTF-8 terminal); zero after
    // recordLength_.
    std::vector<char> recordMarks_;
    bool markLiterals_ = false;

    // Free-format and formatted input.
    UnitInput input_;
    FreeFormatReader freeReader_;
    std::vector<char> inRecord_;
    std::int64_t inColumn_ = 0;
    std::int64_t inMaxColumn_ = 0;
    std::int64_t inTarget_ = 0;
    bool inMovePending_ = false;
    bool inRecordEnded_ = false;
    bool positionedMode_ = false;
    bool rereadFromFile_ = false;
    std::int64_t blockStartColumn_ = 0;
    std::uint64_t refillsAtStart_ = 0;
};

}  // namespace peltovar
