// The write statements, formatted and list-directed, and the output record they build.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "recordio/edit_output.h"
#include "recordio/format_interpreter.h"
#include "recordio/item_descriptor.h"
#include "recordio/record_copies.h"
#include "recordio/statement.h"

namespace peltovar {

// The output record's storage, kept by the engine from one statement to the
// next: its characters, blank beyond what the statement under way has
// placed, and per character a 1 where it came from literal text (kept only
// while literals are marked; zero beyond the record).
struct OutputRecordStorage {
    static constexpr std::size_t INITIAL_SIZE = 1024;
    OutputRecordStorage() : chars(INITIAL_SIZE, ' ') {}
    std::vector<char> chars;
    std::vector<char> marks;
};

// The output record as a write statement builds it: chars [0, recordLength_),
// next position recordNext_. Everything after recordLength_ is kept blank, so
// that a gap left by a move needs no filling. The control instructions of a
// format act on the record alone.
class RecordWriter : public Statement, public FormatActions {
public:
    void literal(const std::uint8_t* text, std::int32_t length) override;
    void newRecord() override;
    void tabTo(std::int32_t column) override;
    void tabLeft(std::int32_t count) override;
    void tabRight(std::int32_t count) override;
    std::int64_t tabPosition() override;
    void tabPlace(std::int64_t position) override;
    [[noreturn]] void formatError(int number) override { runTimeError(number); }

protected:
    // `copies`, when given, keeps every record for further units as well;
    // `copiesMarked`: their literal text is marked.
    RecordWriter(UnitTable& units, UnitEntry& entry, OutputRecordStorage& storage,
                 CopiedRecords* copies, bool copiesMarked)
        : Statement(StatementKind::write, units, entry),
          storage_(storage),
          record_(storage.chars.data()),
          recordRoom_(static_cast<std::int64_t>(storage.chars.size()) - 2),
          copies_(copies),
          sendsMarks_(units.translatesLiterals(entry)),
          markLiterals_(sendsMarks_ || (copies && copiesMarked)) {
        if (copies) copies->nextStartsStatement = true;
    }
    // A statement that failed while building its record leaves it blank.
    ~RecordWriter() {
        if (recordLength_ > 0) [[unlikely]]
            clearRecord();
    }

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
            record_[recordNext_] = *data;
        } else {
            std::memcpy(record_ + recordNext_, data, static_cast<std::size_t>(size));
        }
        recordNext_ = end;
        if (end > recordLength_) recordLength_ = end;
    }
    void placeCharsSlowly(const char* data, std::int64_t size, bool fromLiteral);
    void placeBlanks(std::int64_t count) {
        if (count > 0) recordNext_ += count;
    }
    // Where a field of width w ends in the record (grown first if it would
    // not hold it): numeric fields are edited in place, so that their
    // characters need no copying.
    char* fieldEnd(std::int32_t w) {
        const std::int64_t end = recordNext_ + (w > 0 ? w : 0);
        if (end > recordRoom_) [[unlikely]]
            growRecord(end);
        return record_ + end;
    }
    // An edited field: its leading blanks are pending blanks, which over
    // characters already written (after a move left) leave them as they are;
    // its characters are copied unless they were edited in place.
    [[gnu::always_inline]] void placeField(const EditedField& field, std::int32_t w) {
        // The usual field: edited in place, not empty, no literal marks kept.
        const std::int64_t start = recordNext_ + field.leadingBlanks;
        if (field.text == record_ + start && field.length > 0 && !markLiterals_) [[likely]] {
            const std::int64_t end = start + field.length;
            recordNext_ = end;
            if (end > recordLength_) recordLength_ = end;
            return;
        }
        placeFieldSlowly(field, w);
    }
    void placeFieldSlowly(const EditedField& field, std::int32_t w) {
        if (field.asterisks()) [[unlikely]] {
            placeAsterisks(w);
            return;
        }
        recordNext_ += field.leadingBlanks;
        const auto offset = reinterpret_cast<std::uintptr_t>(field.text) -
                            reinterpret_cast<std::uintptr_t>(record_);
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
    // `count` fields of width w, one for each element from `element` on,
    // `step` bytes apart, each edited in place by edit(element, end of its
    // field) and placed as placeField places it.
    template <typename Edit>
    [[gnu::always_inline]] void placeFields(const char* element, std::int64_t step,
                                            std::int64_t count, std::int32_t w, Edit edit) {
        for (std::int64_t k = 0; k < count; ++k, element += step)
            placeField(edit(element, fieldEnd(w)), w);
    }
    void placeAsterisks(std::int32_t w);
    void growRecord(std::int64_t end);
    void markPlaced(std::int64_t at, std::int64_t size, bool fromLiteral);
    void clearRecord();
    void endOutputRecord(bool leftOpen);

    OutputRecordStorage& storage_;
    char* record_;
    // Characters may be placed up to here without growing the record (room
    // for a file record's line end is kept after it).
    std::int64_t recordRoom_;
    std::int64_t recordLength_ = 0;
    std::int64_t recordNext_ = 0;
    CopiedRecords* const copies_;
    // The unit translates the record's literal text: the console on a UTF-8
    // terminal.
    const bool sendsMarks_;
    // The record's literal text is marked: for the unit or for a copy.
    const bool markLiterals_;
};

// A formatted WRITE: its items edited by the descriptors of its format.
class FormattedWrite final : public RecordWriter {
public:
    FormattedWrite(UnitTable& units, UnitEntry& entry, OutputRecordStorage& storage,
                   std::vector<FormatStep>& decodeArea, CopiedRecords* copies = nullptr,
                   bool copiesMarked = false)
        : RecordWriter(units, entry, storage, copies, copiesMarked), interpreter_(decodeArea) {}

    void begin(FormatProgram program) { interpreter_.begin(program); }
    // An item's elements, each by the descriptor the format hands out for it.
    void putItem(const ItemDescriptor& item) { transfer({&item, 1}, item.count); }
    // Two items whose elements alternate, as the list (A(J), B(J), J=1,N)
    // gives them: first's element, second's, first's next and so on as far
    // as both go, then the rest of the longer one.
    void putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second);
    // Single values, items of one element.
    void putInteger(std::int32_t value) { putItem(ItemDescriptor::integer(&value)); }
    void putDouble(double value) { putItem(ItemDescriptor::real(&value)); }
    void putText(const char* text, std::int32_t length) {
        putItem(ItemDescriptor::text(text, length));
    }
    // The final scan, and the record written.
    void end();

private:
    // The one transfer: element i of each of `items` (one item, or two whose
    // elements alternate) for i from 0 to count - 1, each by the descriptor
    // handed out for it. The elements of a single item that one descriptor
    // takes one after another are handed out as one run.
    void transfer(std::span<const ItemDescriptor> items, std::int32_t count);
    // The one editor: `count` elements of `item` from `element` on by the
    // descriptor d, each of its family's editing (F first, the usual field).
    void edit(const DataDescriptor* d, const ItemDescriptor& item, const char* element,
              std::int64_t count);
    void placeHex(const void* bytes, std::int32_t size, std::int32_t w);

    // The format's position and modes.
    FormatInterpreter interpreter_;
};

// A list-directed WRITE of integers or doubles: each value after one blank,
// in records of at most 79 characters.
class ListWrite final : public RecordWriter {
public:
    ListWrite(UnitTable& units, UnitEntry& entry, OutputRecordStorage& storage,
              CopiedRecords* copies = nullptr, bool copiesMarked = false)
        : RecordWriter(units, entry, storage, copies, copiesMarked) {}
    void write(std::span<const std::int32_t> ints, std::span<const double> doubles);
};

// One record of given bytes (no format), written to a unit as a write
// statement writes its record.
class RecordWrite final : public RecordWriter {
public:
    RecordWrite(UnitTable& units, UnitEntry& entry, OutputRecordStorage& storage,
                CopiedRecords* copies = nullptr, bool copiesMarked = false)
        : RecordWriter(units, entry, storage, copies, copiesMarked) {}
    void write(const char* bytes, std::size_t size) {
        placeChars(bytes, static_cast<std::int64_t>(size));
        endOutputRecord(false);
    }
};

// The records a group of write statements kept, written to a further unit
// as one of those statements: each record as the statement wrote it.
class CopyWrite final : public Statement {
public:
    CopyWrite(UnitTable& units, UnitEntry& entry) : Statement(StatementKind::write, units, entry) {}
    // Writes records [from, to) of `copies`.
    void write(CopiedRecords& copies, std::size_t from, std::size_t to);
};

}  // namespace peltovar
