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

void RecordWriter::markPlaced(std::int64_t at, std::int64_t size, bool fromLiteral) {
    std::vector<char>& marks = storage_.marks;
    if (marks.size() < storage_.chars.size()) marks.resize(storage_.chars.size(), 0);
    std::memset(marks.data() + at, fromLiteral ? 1 : 0, static_cast<std::size_t>(size));
}

void RecordWriter::placeCharsSlowly(const char* data, std::int64_t size, bool fromLiteral) {
    const std::int64_t end = recordNext_ + size;
    if (end > recordRoom_) growRecord(end);
    std::memcpy(record_ + recordNext_, data, static_cast<std::size_t>(size));
    if (markLiterals_) markPlaced(recordNext_, size, fromLiteral);
    recordNext_ = end;
    if (end > recordLength_) recordLength_ = end;
}

void RecordWriter::placeAsterisks(std::int32_t w) {
    if (w <= 0) return;
    const std::int64_t end = recordNext_ + w;
    if (end > recordRoom_) growRecord(end);
    std::memset(record_ + recordNext_, '*', static_cast<std::size_t>(w));
    if (markLiterals_) markPlaced(recordNext_, w, false);
    recordNext_ = end;
    if (end > recordLength_) recordLength_ = end;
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
    if (copies_) [[unlikely]]
        copies_->add(record_, marks, size, leftOpen);
    units_.writeRecord(*unit_, record_, size, leftOpen, sendsMarks_ ? marks : nullptr);
    // The line end a file's record got after it is blanked too.
    recordLength_ += 2;
    clearRecord();
}

void RecordWriter::literal(const std::uint8_t* text, std::int32_t length) {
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

// Z editing, whose field may be wider than w (twice the byte count for w =
// 0), is edited apart and copied.
void FormattedWrite::placeHex(const void* bytes, std::int32_t size, std::int32_t w) {
    char area[FIELD_SCRATCH_SIZE];
    placeField(editHex(bytes, static_cast<std::size_t>(size), w, std::end(area)), w);
}

namespace {

std::int32_t integerElement(const char* element, std::int32_t size) {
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

double realElement(const char* element, std::int32_t size) {
    if (size == 8) {
        double v;
        std::memcpy(&v, element, 8);
        return v;
    }
    float v;
    std::memcpy(&v, element, 4);
    return v;
}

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

void FormattedWrite::edit(const DataDescriptor* d, const ItemDescriptor& item, const char* element,
                          std::int64_t count) {
    const std::uint8_t code = d ? d->code : 0;
    const ElementType type = item.type;
    const std::int32_t size = item.elementSize;
    const std::int64_t step = item.step();
    const bool plus = interpreter_.plusSigns();
    if (type == ElementType::real && code == EDIT_F) [[likely]] {
        const std::int32_t w = d->w;
        const std::int32_t decimals = d->d;
        const std::int32_t scale = interpreter_.scaleFactor();
        placeFields(element, step, count, w, [=](const char* e, char* end) {
            return editFixed(realElement(e, size), w, decimals, scale, plus, end);
        });
        return;
    }
    if (type == ElementType::integer && code == EDIT_I) {
        const std::int32_t w = d->w;
        const std::int32_t m = d->d;
        placeFields(element, step, count, w, [=](const char* e, char* end) {
            return editInteger(integerElement(e, size), w, m, plus, end);
        });
        return;
    }
    if (code == EDIT_Z) {
        for (std::int64_t k = 0; k < count; ++k, element += step) placeHex(element, size, d->w);
        return;
    }
    switch (type) {
    case ElementType::real: {
        const std::int32_t w = d ? d->w : 0;
        const std::int32_t scale = interpreter_.scaleFactor();
        if (code == EDIT_E || code == EDIT_D) {
            const char letter = code == EDIT_E ? 'E' : 'D';
            placeFields(element, step, count, w, [=](const char* e, char* end) {
                return editExponent(realElement(e, size), w, d->d, d->e, scale, plus, letter, end);
            });
            return;
        }
        if (code == EDIT_G) {
            placeFields(element, step, count, w, [=](const char* e, char* end) {
                return editGeneral(realElement(e, size), w, d->d, d->e, scale, plus, end);
            });
            return;
        }
        break;
    }
    case ElementType::character:
        if (code != EDIT_A) break;
        // The item's own characters, after their blanks: never asterisks.
        for (std::int64_t k = 0; k < count; ++k, element += step) {
            const EditedField field = editText(element, size, d->w);
            recordNext_ += field.leadingBlanks;
            placeChars(field.text, field.length);
        }
        return;
    case ElementType::logical:
        if (code != EDIT_L) break;
        for (std::int64_t k = 0; k < count; ++k, element += step) {
            bool v = false;
            for (std::int32_t i = 0; i < size; ++i) v = v || element[i] != 0;
            placeField(editLogical(v, d->w), d->w);
        }
        return;
    case ElementType::integer:
    case ElementType::complex: break;  // no descriptor takes a complex element but Z
    }
    runTimeError(expectedDescriptorError(type));
}

void FormattedWrite::transfer(std::span<const ItemDescriptor> items, std::int32_t count) {
    for (std::int32_t i = 0; i < count;) {
        // A single item's elements may go as a run of one descriptor; two
        // alternating items take a descriptor for each element.
        std::int64_t run = items.size() == 1 ? count - i : 1;
        for (const ItemDescriptor& item : items) {
            const DataDescriptor* d = interpreter_.next(*this, run);
            edit(d, item, static_cast<const char*>(item.address) + i * item.step(), run);
        }
        i += static_cast<std::int32_t>(run);
    }
}

void FormattedWrite::putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second) {
    const std::int32_t pairs = std::max(0, std::min(first.count, second.count));
    const ItemDescriptor both[] = {first, second};
    transfer(both, pairs);
    // The rest of the longer one.
    ItemDescriptor rest = first.count > second.count ? first : second;
    if (rest.count <= pairs) return;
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
    // Each value after one blank, in a record of at most 79 characters.
    auto startField = [&](int width) {
        if (recordLength_ > 0 && recordLength_ + 1 + width > RECORD_LIMIT) endOutputRecord(false);
        placeChars(" ", 1);
        return fieldEnd(width);
    };
    for (std::int32_t v : ints) {
        placeField(editListInteger(v, startField(LIST_INTEGER_WIDTH)), LIST_INTEGER_WIDTH);
    }
    for (double v : doubles) {
        placeField(editListDouble(v, startField(LIST_DOUBLE_WIDTH)), LIST_DOUBLE_WIDTH);
    }
    endOutputRecord(false);
}

void CopyWrite::write(CopiedRecords& copies, std::size_t from, std::size_t to) {
    const bool sendsMarks = units_.translatesLiterals(*unit_) && !copies.marks.empty();
    for (std::size_t i = from; i < to; ++i) {
        const CopiedRecords::Record& r = copies.records[i];
        units_.writeRecord(*unit_, copies.chars.data() + r.offset, r.size, r.leftOpen,
                           sendsMarks ? copies.marks.data() + r.offset : nullptr);
    }
}

}  // namespace peltovar
