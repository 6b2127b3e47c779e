// The write statements: fields edited into the output record, records written, lists.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "recordio/write_statement.h"

#include "recordio/error_catalogue.h"

namespace peltovar {

void RecordWriter::growRecord(std::int64_t end) {
    std::vector<char>& chars = storage_.chars;
    const auto size = static_cast<std::int64_t>(chars.size());
    // Room for the line end a file record gets, too.
    chars.resize(static_cast<std::size_t>(std::max(end + 2, size * 2)), ' ');
    record_ = chars.data();
    recordRoom_ = static_cast<std::int64_t>(chars.size()) - 2;
}

void RecordWriter::placeChars(const char* data, std::int64_t size, bool fromLiteral) {
    if (size <= 0) return;
    const std::int64_t end = recordNext_ + size;
    if (end > recordRoom_) [[unlikely]]
        growRecord(end);
    copyBytes(record_ + recordNext_, data, size);
    if (markLiterals_) [[unlikely]]
        markPlaced(recordNext_, size, fromLiteral);
    recordNext_ = end;
    if (end > recordLength_) recordLength_ = end;
}

void RecordWriter::markPlaced(std::int64_t at, std::int64_t size, bool fromLiteral) {
    std::vector<char>& marks = storage_.marks;
    if (marks.size() < storage_.chars.size()) marks.resize(storage_.chars.size(), 0);
    std::memset(marks.data() + at, fromLiteral ? 1 : 0, static_cast<std::size_t>(size));
}

// Blanks the record again after it has been written (or after a statement
// that failed while writing it), its line end included.
void RecordWriter::clearRecord() {
    if (recordLength_ > 0) {
        std::vector<char>& marks = storage_.marks;
        const std::size_t used =
            std::min(static_cast<std::size_t>(recordLength_) + 2, storage_.chars.size());
        std::memset(record_, ' ', used);
        if (!marks.empty()) std::memset(marks.data(), 0, std::min(used, marks.size()));
    }
    recordLength_ = 0;
    recordNext_ = 0;
}

void RecordWriter::endOutputRecord(bool leftOpen) {
    const std::size_t size = static_cast<std::size_t>(recordLength_);
    const char* const marks = markLiterals_ ? storage_.marks.data() : nullptr;
    if (copies_)
        copies_->add(record_, marks, size, leftOpen);
    units_.writeRecord(*unit_, record_, size, leftOpen, sendsMarks_ ? marks : nullptr);
    // Blank again, with the line end a file's record got after it (the
    // storage holds recordRoom_ + 2 characters); marks are set only while
    // literals are marked, and cleared with their record.
    const std::size_t used = std::min(size + 4, static_cast<std::size_t>(recordRoom_) + 2);
    // A record of the usual length: a fixed run of blanks, over blanks past
    // its end (the storage is never shorter).
    static_assert(OutputRecordStorage::INITIAL_SIZE >= USUAL_RECORD);
    if (used <= USUAL_RECORD) [[likely]]
        std::memset(record_, ' ', USUAL_RECORD);
    else
        std::memset(record_, ' ', used);
    if (marks) [[unlikely]] {
        const std::vector<char>& kept = storage_.marks;
        if (!kept.empty()) std::memset(storage_.marks.data(), 0, std::min(used, kept.size()));
    }
    recordLength_ = 0;
    recordNext_ = 0;
}

void RecordWriter::literal(const std::uint8_t* text, std::int32_t length) {
    // The usual text of a format: up to 16 characters that fit in the record
    // as it stands, not marked.
    const std::int64_t end = recordNext_ + length;
    if (length > 0 && length <= 16 && end <= recordRoom_ && !markLiterals_) [[likely]] {
        copyBytes(record_ + recordNext_, reinterpret_cast<const char*>(text), length);
        recordNext_ = end;
        if (end > recordLength_) recordLength_ = end;
        return;
    }
    placeChars(reinterpret_cast<const char*>(text), length, true);
}

void RecordWriter::newRecord() { endOutputRecord(false); }

void RecordWriter::tabTo(std::int32_t column) { recordNext_ = column > 0 ? column - 1 : 0; }

void RecordWriter::tabLeft(std::int32_t count) {
    recordNext_ = std::max<std::int64_t>(0, recordNext_ - count);
}

void RecordWriter::tabRight(std::int32_t count) { placeBlanks(count); }

std::int64_t RecordWriter::tabPosition() { return recordNext_; }

void RecordWriter::tabPlace(std::int64_t position) { recordNext_ = position; }

namespace {

// The error of an element that the descriptor handed out for it does not take.
int expectedDescriptorError(ElementType type) {
    switch (type) {
    case ElementType::integer: return ERR_EXPECTED_I;
    case ElementType::character: return ERR_EXPECTED_A;
    case ElementType::logical: return ERR_EXPECTED_L;
    case ElementType::real:
    case ElementType::complex: break;
    }
    return ERR_EXPECTED_REAL_DESCRIPTOR;
}

}  // namespace

void FormattedWrite::editByOthers(const DataDescriptor* d, ElementType type, std::int32_t size,
                                  const char* element) {
    const std::uint8_t code = d ? d->code : 0;
    const std::int32_t w = d ? d->w : 0;
    if (code == EDIT_Z) {
        // Twice the byte count wide for w = 0.
        const std::int64_t columns = w == 0 ? 2 * std::int64_t{size} : std::max(w, 0);
        placeField(w, columns, [&](char* end) {
            return editHex(element, static_cast<std::size_t>(size), w, end);
        });
        return;
    }
    switch (type) {
    case ElementType::real: {
        if (code != EDIT_E && code != EDIT_D && code != EDIT_G) break;
        const double v = realElement(element, size);
        const std::int32_t scale = interpreter_.scaleFactor();
        const bool plus = interpreter_.plusSigns();
        placeField(w, std::max(w, 0), [&](char* end) {
            return code == EDIT_G
                       ? editGeneral(v, w, d->d, d->e, scale, plus, end)
                       : editExponent(v, w, d->d, d->e, scale, plus, code == EDIT_D ? 'D' : 'E',
                                      end);
        });
        return;
    }
    case ElementType::logical: {
        if (code != EDIT_L) break;
        bool v = false;
        for (std::int32_t i = 0; i < size; ++i) v = v || element[i] != 0;
        placeField(w, std::max(w, 0), [&](char*) { return editLogical(v, w); });
        return;
    }
    case ElementType::integer:
    case ElementType::character:
    case ElementType::complex: break;  // no descriptor takes a complex element but Z
    }
    runTimeError(expectedDescriptorError(type));
}

// Compiled on its own rather than into the engine's entry that calls it, so
// that the entry's handler of run-time errors leaves its loop as it is.
template <std::size_t WIDTH>
[[gnu::noinline]] void FormattedWrite::transfer(const ItemDescriptor* items, std::int32_t count) {
    if constexpr (WIDTH == 1) {
        // A single value, as most items of the report are: its descriptor
        // and its field, with no further passes to take.
        if (count == 1) [[likely]] {
            const ItemDescriptor& item = items[0];
            edit(interpreter_.next(*this), item.type, item.elementSize,
                 static_cast<const char*>(item.address), 0, 1);
            return;
        }
    }
    ElementType type[WIDTH];
    std::int32_t size[WIDTH];
    // Each item's first element (for one item, its element i, advanced as i
    // goes on).
    const char* at[WIDTH];
    std::int64_t step[WIDTH];
    for (std::size_t k = 0; k < WIDTH; ++k) {
        type[k] = items[k].type;
        size[k] = items[k].elementSize;
        at[k] = static_cast<const char*>(items[k].address);
        step[k] = items[k].step();
    }
    const DataDescriptor* d[WIDTH];
    for (std::int64_t i = 0; i < count;) {
        if constexpr (WIDTH == 1) {
            // The descriptor for element i and the further passes of its
            // repeat count taken at once (no text comes between them), the
            // elements they serve edited as one run.
            d[0] = interpreter_.next(*this);
            const std::int64_t run = 1 + interpreter_.takeRepeats(count - i - 1, 1, d);
            edit(d[0], type[0], size[0], at[0], step[0], run);
            i += run;
            at[0] += run * step[0];
        } else {
            // A descriptor for each item's element i, each element edited
            // before the next hand-out (which may place text).
            for (std::size_t k = 0; k < WIDTH; ++k) {
                d[k] = interpreter_.next(*this);
                edit(d[k], type[k], size[k], at[k] + i * step[k], step[k], 1);
            }
            // The passes that repeat the same descriptors, at once.
            const std::int64_t last = i + 1 + interpreter_.takeRepeats(count - i - 1, WIDTH, d);
            for (++i; i < last; ++i) {
                for (std::size_t k = 0; k < WIDTH; ++k)
                    edit(d[k], type[k], size[k], at[k] + i * step[k], step[k], 1);
            }
        }
    }
}

template void FormattedWrite::transfer<1>(const ItemDescriptor* items, std::int32_t count);

void FormattedWrite::putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second) {
    const std::int32_t pairs = std::max(0, std::min(first.count, second.count));
    const ItemDescriptor both[] = {first, second};
    transfer<2>(both, pairs);
    // The rest of the longer one.
    const ItemDescriptor& longer = first.count > second.count ? first : second;
    if (longer.count <= pairs) return;
    ItemDescriptor rest = longer;
    rest.address = static_cast<char*>(rest.address) + pairs * rest.step();
    rest.count -= pairs;
    putItem(rest);
}

void FormattedWrite::end() {
    bool leftOpen = interpreter_.finalScan(*this);
    endOutputRecord(leftOpen);
}

void ListWrite::write(std::span<const std::int32_t> ints, std::span<const double> doubles) {
    constexpr std::int64_t RECORD_LIMIT = 79;
    // Each value after one blank, in a record of at most 79 characters. (The
    // record is blank beyond what has been placed, and each value's field
    // has characters, which lengthen the record over its blank.)
    auto startField = [&](int width) {
        if (recordLength_ > 0 && recordLength_ + 1 + width > RECORD_LIMIT) endOutputRecord(false);
        placeBlanks(1);
    };
    for (const std::int32_t v : ints) {
        startField(LIST_INTEGER_WIDTH);
        placeField(LIST_INTEGER_WIDTH, LIST_INTEGER_WIDTH,
                   [v](char* end) { return editListInteger(v, end); });
    }
    for (const double v : doubles) {
        startField(LIST_DOUBLE_WIDTH);
        placeField(LIST_DOUBLE_WIDTH, LIST_DOUBLE_WIDTH,
                   [v](char* end) { return editListDouble(v, end); });
    }
    endOutputRecord(false);
}

void CopyWrite::write(CopiedRecords& copies, std::size_t from, std::size_t to) {
    const bool sendsMarks = units_.console().translatesLiterals(*unit_) && !copies.marks.empty();
    for (std::size_t i = from; i < to; ++i) {
        const CopiedRecords::Record& r = copies.records[i];
        units_.writeRecord(*unit_, copies.chars.data() + r.offset, r.size, r.leftOpen,
                           sendsMarks ? copies.marks.data() + r.offset : nullptr);
    }
}

}  // namespace peltovar
