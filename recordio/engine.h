// The record I/O engine's state: units, the statement under way, the formatter and the readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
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

namespace peltovar {

enum class StatementKind { none, open, read, write, close };

class RecordIoEngine : public FormatActions {
public:
    // fileNames: the command-line arguments that name files left blank, in order.
    RecordIoEngine(Platform& platform, std::vector<std::string> fileNames);
    ~RecordIoEngine() override;

    Platform& platform() { return platform_; }

    // Units.
    void openUnit(int unit, std::string_view name, OpenStatus status);
    UnitEntry& lookup(int unit, bool forRead);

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

    // Ends of the run.
    void warnAtStop(std::string_view line) { stopWarnings_.emplace_back(line); }
    [[noreturn]] void stopRun(const std::string_view* message, int exitStatus);
    [[noreturn]] void runTimeError(int number);
    // Ends the run if a signal asked for it: the report, every unit written
    // out and closed, exit status 128 + the signal number.
    void checkInterrupt();

    // Writes raw bytes to standard output (console output is collected and
    // written out before reads and at the end) or to another handle.
    void consoleBytes(const char* data, std::size_t size);
    void flushConsole();

    // FormatActions (the formatter's control instructions, output or input).
    void literal(const std::uint8_t* text, std::int32_t length) override;
    void newRecord() override;
    void tabTo(std::int32_t column) override;
    void tabLeft(std::int32_t count) override;
    void tabRight(std::int32_t count) override;
    std::int64_t tabPosition() override;
    void tabAdvance(std::int64_t count) override;
    [[noreturn]] void formatError(int number) override;

    UnitEntry& consoleRead() { return *consoleIn_; }
    UnitEntry& consoleWrite() { return *consoleOut_; }

private:
    friend class UnitInput;
    struct Slot {
        int unitNumber = 0;
        std::unique_ptr<UnitEntry> entry;
    };

    std::string obtainBlankName(int unit);
    int findSlot(int unit);
    // F6413 unless the file `name` (full path `path`, device `device`) is
    // free for `unit`.
    void checkNotConnected(int unit, const std::string& name, const std::string& path,
                           Device device, OpenStatus status);
    // Writes out and closes every unit and gives the exit status of a run
    // that would end with `exitStatus`. Each unit that fails here is reported
    // on standard error, in the order of closing, the console last unless it
    // had failed before (`consoleFailedBefore`), and the status becomes 1.
    // A console lost on the way is reported after them all (unless
    // `reportLostConsole` is false: a signal ends the run), and a 0 becomes 1.
    int closeAll(int exitStatus, bool consoleFailedBefore, bool reportLostConsole);
    // Whether a write that failed with `error` gave way to a signal that asks
    // the run to end: the signal ended its wait, or came before it, so that
    // the write took only what went without waiting.
    bool gaveWayToSignal(int error) const;
    // The report of run-time error `number` for the statement under way.
    std::string errorReport(int number) const;
    void writeStopWarnings();
    void reportError(int number);
    // A write that failed with `error`: a signal that ended its wait ends the
    // run as any signal does; any other failure is run-time error `number`.
    [[noreturn]] void writeFailed(int error, int number);
    // `marks`, when given, flags the bytes that came from the program's own
    // literal text (translated from code page 437 on a UTF-8 terminal).
    void writeRecordToUnit(UnitEntry& entry, const char* data, std::size_t size, bool leftOpen,
                           const char* marks = nullptr);
    void consoleText(UnitEntry& entry, const char* data, const char* marks, std::size_t size);
    void fileOutput(UnitEntry& entry, const char* data, std::size_t size);
    void flushFileBuffer(UnitEntry& entry);
    void deviceOutput(UnitEntry& entry, const char* data, std::size_t size);
    void startConsoleRead(UnitEntry& entry);
    void beginStatement(StatementKind kind, UnitEntry& entry);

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

    Platform& platform_;
    std::unique_ptr<UnitEntry> consoleIn_;
    std::unique_ptr<UnitEntry> ownConsoleOut_;
    UnitEntry* consoleOut_ = nullptr;
    bool consoleShared_ = false;
    bool stdoutIsTerminal_ = false;  // a character device
    // Standard output is a terminal: console records are written out as they
    // end, and the program's own text is translated for a UTF-8 locale. Any
    // other output (a file, a pipe, the null device) gets the bytes as they
    // are, collected and written out in blocks, before reads and at the end.
    bool consoleWrittenPerRecord_ = false;
    // Standard input and output when they are redirected to a disk file.
    FileIdentity stdinFile_;
    FileIdentity stdoutFile_;
    Slot slots_[MAX_OPEN_UNITS + 1];
    int highestSlot_ = 0;  // no slot above this has been used
    std::vector<std::string> fileNames_;
    std::size_t nextFileName_ = 0;
    bool ending_ = false;
    // The lines the stop writes on standard error (warnAtStop).
    std::vector<std::string> stopWarnings_;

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
    bool translateConsole_ = false;

    // Console output collected for standard output.
    std::vector<char> consoleOutput_;
    std::size_t consoleOutputCount_ = 0;
    // Why the console's output failed (the console's `failed`): lost (its
    // stream closed or its pipe broken), a full device, or a write given up
    // for a signal.
    enum class ConsoleFailure { none, lost, noSpace, signal };
    ConsoleFailure consoleFailure_ = ConsoleFailure::none;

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
