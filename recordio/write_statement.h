// The write statements, formatted and list-directed, and the output record they build.
#pragma once

#include <algorithm>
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
          sendsMarks_(units.console().translatesLiterals(entry)),
          markLiterals_(sendsMarks_ || (copies && copiesMarked)) {
        if (copies) copies->nextStartsStatement = true;
    }
    // A statement that failed while building its record leaves it blank.
    ~RecordWriter() {
        if (recordLength_ > 0) [[unlikely]]
            clearRecord();
    }

    // Out of line, so that the usual literal text, placed before it is
    // called, saves no registers.
    [[gnu::noinline]] void placeChars(const char* data, std::int64_t size, bool fromLiteral = false);
    // size bytes (at least one) from `from` (elsewhere than the record) to
    // `to`: the shortest, the most usual, a byte at a time; the other short
    // texts of a format (up to 16 bytes) by two fixed-size copies that may
    // overlap; longer ones by memcpy.
    static void copyBytes(char* to, const char* from, std::int64_t size) {
        if (size < 4) {
            to[0] = from[0];
            to[size - 1] = from[size - 1];
            if (size == 3) to[1] = from[1];
        } else if (size < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else if (size <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else {
            std::memcpy(to, from, static_cast<std::size_t>(size));
        }
    }
    // A field that does not fit: `size` asterisks, the narrow fields of a
    // format (up to 16 columns) copied from a row of them.
    [[gnu::noinline]] static void placeAsterisks(char* to, std::int64_t size) {
        static constexpr char ASTERISKS[] = "****************";
        if (size > 0 && size <= 16) {
            copyBytes(to, ASTERISKS, size);
        } else if (size > 16) {
            std::memset(to, '*', static_cast<std::size_t>(size));
        }
    }
    void placeBlanks(std::int64_t count) {
        if (count > 0) recordNext_ += count;
    }
    // The one placement of an edited field of `columns` columns: edited by
    // edit(end of its columns in the record), so that its characters are
    // where they belong. Its leading blanks are pending blanks, which over
    // characters already written (after a move left) leave them as they
    // are; characters that were edited elsewhere (the text of NaN, an A
    // item's own characters) are copied; a field that does not fit is w
    // asterisks. Blanks alone do not lengthen the record.
    template <typename Edit>
    [[gnu::always_inline]] void placeField(std::int32_t w, std::int64_t columns, Edit edit) {
        const std::int64_t room = recordNext_ + columns;
        if (room > recordRoom_) [[unlikely]]
            growRecord(room);
        const EditedField field = edit(record_ + room);
        std::int64_t size = field.length;
        if (field.asterisks()) [[unlikely]] {
            size = w > 0 ? w : 0;
            placeAsterisks(record_ + recordNext_, size);
        } else {
            recordNext_ += field.leadingBlanks;
            // Numbers are edited in place; other texts are copied a
            // character at a time: they are short (a flag, the text of NaN,
            // an answer).
            char* const at = record_ + recordNext_;
            if (field.text != at) [[unlikely]]
                for (std::int64_t c = 0; c < size; ++c) at[c] = field.text[c];
        }
        if (markLiterals_) [[unlikely]]
            markPlaced(recordNext_, size, false);
        recordNext_ += size;
        if (size > 0 && recordNext_ > recordLength_) recordLength_ = recordNext_;
    }
    // The characters blanked at once after a record of the usual length.
    static constexpr std::size_t USUAL_RECORD = 80;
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
                   CopiedRecords* copies = nullptr, bool copiesMarked = false)
        : RecordWriter(units, entry, storage, copies, copiesMarked) {}

    void begin(FormatProgram program) { interpreter_.begin(program); }
    // An item's elements, each by the descriptor the format hands out for it.
    void putItem(const ItemDescriptor& item) { transfer<1>(&item, item.count); }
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
    // The one transfer: element i of each of WIDTH items (one item, or two
    // whose elements alternate) for i from 0 to count - 1, each by the
    // descriptor handed out for it; the passes that the format repeats those
    // descriptors in with nothing between them are taken at once.
    template <std::size_t WIDTH>
    void transfer(const ItemDescriptor* items, std::int32_t count);
    // The one editor: `n` elements of `type` and `size`, the first at
    // `element`, each `step` bytes after the one before, by the descriptor d
    // handed out for them (a run that the format repeats d over with nothing
    // between, or a single element): the descriptor is decoded once for the
    // run. Each descriptor family has one editing; F, I and A, the report's
    // usual fields, are the first branches, here, the others out of line.
    [[gnu::always_inline]] void edit(const DataDescriptor* d, ElementType type, std::int32_t size,
                                     const char* element, std::int64_t step, std::int64_t n) {
        const std::uint8_t code = d ? d->code : 0;
        if (code == EDIT_F && type == ElementType::real) [[likely]] {
            const std::int32_t w = d->w;
            const std::int32_t decimals = d->d;
            const std::int32_t scale = interpreter_.scaleFactor();
            const bool plus = interpreter_.plusSigns();
            const std::int64_t columns = w > 0 ? w : 0;
            for (std::int64_t j = 0; j < n; ++j, element += step)
                placeField(w, columns, [&](char* end) __attribute__((always_inline)) {
                    return editFixed(realElement(element, size), w, decimals, scale, plus, end);
                });
            return;
        }
        if (code == EDIT_I && type == ElementType::integer) [[likely]] {
            const std::int32_t w = d->w;
            const std::int32_t m = d->d;
            const bool plus = interpreter_.plusSigns();
            const std::int64_t columns = w > 0 ? w : 0;
            for (std::int64_t j = 0; j < n; ++j, element += step)
                placeField(w, columns, [&](char* end) __attribute__((always_inline)) {
                    return editInteger(integerElement(element, size), w, m, plus, end);
                });
            return;
        }
        if (code == EDIT_A && type == ElementType::character) {
            // The item's own characters, after their blanks: never asterisks.
            const std::int32_t w = d->w;
            for (std::int64_t j = 0; j < n; ++j, element += step)
                placeField(w, w > 0 ? w : size, [&](char*) __attribute__((always_inline)) {
                    return editText(element, size, w);
                });
            return;
        }
        for (std::int64_t j = 0; j < n; ++j, element += step) editByOthers(d, type, size, element);
    }
    // L, Z, E, D and G editing, and the error of an element its descriptor
    // does not take.
    void editByOthers(const DataDescriptor* d, ElementType type, std::int32_t size,
                      const char* element);
    static std::int32_t integerElement(const char* element, std::int32_t size) {
        if (size == 4) {
            std::int32_t v;
            std::memcpy(&v, element, 4);
            return v;
        }
        if (size == 2) {
            std::int16_t v;
            std::memcpy(&v, element, 2);
            return v;
        }
        std::int8_t v;
        std::memcpy(&v, element, 1);
        return v;
    }
    static double realElement(const char* element, std::int32_t size) {
        if (size == 8) {
            double v;
            std::memcpy(&v, element, 8);
            return v;
        }
        float v;
        std::memcpy(&v, element, 4);
        return v;
    }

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
