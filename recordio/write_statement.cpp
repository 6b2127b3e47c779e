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
    if (copies_) [[unlikely]] {
        for (UnitEntry* target : copies_->direct)
            units_.writeRecord(*target, record_, size, leftOpen, nullptr);
        if (copies_->stored) copies_->add(record_, marks, size, leftOpen);
    }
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

void FormattedWrite::editIntegerBy(const DataDescriptor* d, std::int32_t value, const void* bytes,
                                   std::int32_t size) {
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_I) {
        placeField(editInteger(value, d->w, d->d, interpreter_.plusSigns(), fieldEnd(d->w)), d->w);
    } else if (code == EDIT_Z) {
        placeHex(bytes, size, d->w);
    } else {
        runTimeError(ERR_EXPECTED_I);
    }
}

void FormattedWrite::editRealBy(const DataDescriptor* d, double value, const void* bytes,
                                std::int32_t size) {
    const std::uint8_t code = d ? d->code : 0;
    const bool plus = interpreter_.plusSigns();
    const std::int32_t scale = interpreter_.scaleFactor();
    if (code == EDIT_F) [[likely]] {
        placeField(editFixed(value, d->w, d->d, scale, plus, fieldEnd(d->w)), d->w);
        return;
    }
    switch (code) {
    case EDIT_E:
    case EDIT_D:
        placeField(editExponent(value, d->w, d->d, d->e, scale, plus, code == EDIT_E ? 'E' : 'D',
                                fieldEnd(d->w)),
                   d->w);
        return;
    case EDIT_G:
        placeField(editGeneral(value, d->w, d->d, d->e, scale, plus, fieldEnd(d->w)), d->w);
        return;
    case EDIT_Z: placeHex(bytes, size, d->w); return;
    default: runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
    }
}

void FormattedWrite::editTextBy(const DataDescriptor* d, const char* text, std::int32_t length) {
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_A) {
        // The item's own characters, after their blanks: never asterisks.
        const EditedField field = editText(text, length, d->w);
        recordNext_ += field.leadingBlanks;
        placeChars(field.text, field.length);
    } else if (code == EDIT_Z) {
        placeHex(text, length, d->w);
    } else {
        runTimeError(ERR_EXPECTED_A);
    }
}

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

}  // namespace

void FormattedWrite::editLogicalValue(const char* element, std::int32_t size) {
    const DataDescriptor* d = interpreter_.next(*this);
    const std::uint8_t code = d ? d->code : 0;
    if (code == EDIT_L) {
        bool v = false;
        for (std::int32_t i = 0; i < size; ++i) v = v || element[i] != 0;
        placeField(editLogical(v, d->w), d->w);
    } else if (code == EDIT_Z) {
        placeHex(element, size, d->w);
    } else {
        runTimeError(ERR_EXPECTED_L);
    }
}

// A run of `count` fields of width w (w > 0), one for each element from
// `element` on, `step` bytes apart: room is made for all of them first, and
// each is edited in place by edit(element, end of its field). A field that is
// not (asterisks, the text of NaN or an infinity) is placed as placeField
// places it; as there, leading blanks leave the characters already in the
// record after a move left as they are.
template <typename Edit>
void RecordWriter::placeRun(const char* element, std::int64_t step, std::int64_t count,
                            std::int32_t w, Edit edit) {
    const std::int64_t room = recordNext_ + count * w;
    if (room > recordRoom_) growRecord(room);
    char* record = record_;
    std::int64_t next = recordNext_;
    std::int64_t length = recordLength_;
    for (std::int64_t k = 0; k < count; ++k) {
        char* const start = record + next;
        const EditedField field = edit(element + k * step, start + w);
        // Asterisks have no text, so they are never found in place.
        if (field.text == start + field.leadingBlanks) [[likely]] {
            next += field.leadingBlanks + field.length;
            if (field.length > 0 && next > length) length = next;
            continue;
        }
        recordNext_ = next;
        recordLength_ = length;
        placeField(field, w);
        record = record_;
        next = recordNext_;
        length = recordLength_;
    }
    recordNext_ = next;
    recordLength_ = length;
}

void FormattedWrite::putIntegerRuns(const char* first, std::int64_t step, std::int32_t count) {
    for (std::int32_t i = 0; i < count;) {
        const char* const element = first + i * step;
        const DataDescriptor* d = interpreter_.next(*this);
        if (d == nullptr || d->code != EDIT_I || d->w <= 0) [[unlikely]] {
            editIntegerBy(d, integerElement(element, 4), element, 4);
            ++i;
            continue;
        }
        // The descriptor's further passes go to the elements that follow.
        const std::int64_t n = 1 + interpreter_.takePasses(count - i - 1);
        const std::int32_t w = d->w;
        const std::int32_t m = d->d;
        const bool plus = interpreter_.plusSigns();
        placeRun(element, step, n, w, [w, m, plus](const char* e, char* end) {
            return peltovar::editInteger(integerElement(e, 4), w, m, plus, end);
        });
        i += static_cast<std::int32_t>(n);
    }
}

void FormattedWrite::putRealRuns(const char* first, std::int64_t step, std::int32_t count) {
    for (std::int32_t i = 0; i < count;) {
        const char* const element = first + i * step;
        const DataDescriptor* d = interpreter_.next(*this);
        if (d == nullptr || d->code != EDIT_F || d->w <= 0) [[unlikely]] {
            editRealBy(d, realElement(element, 8), element, 8);
            ++i;
            continue;
        }
        const std::int64_t n = 1 + interpreter_.takePasses(count - i - 1);
        const std::int32_t w = d->w;
        const std::int32_t decimals = d->d;
        const std::int32_t scale = interpreter_.scaleFactor();
        const bool plus = interpreter_.plusSigns();
        placeRun(element, step, n, w, [w, decimals, scale, plus](const char* e, char* end) {
            return editFixed(realElement(e, 8), w, decimals, scale, plus, end);
        });
        i += static_cast<std::int32_t>(n);
    }
}

// No descriptor takes a complex element but Z.
void FormattedWrite::putComplexElement(const char* element, std::int32_t size) {
    const DataDescriptor* d = interpreter_.next(*this);
    if (!d || d->code != EDIT_Z) runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
    placeHex(element, size, d->w);
}

void FormattedWrite::putItem(const ItemDescriptor& item) {
    const char* p = static_cast<const char*>(item.address);
    const std::int32_t size = item.elementSize;
    const std::int32_t count = item.count;
    const std::int64_t step = item.step();
    // Runs of one descriptor are edited at once, unless literal text is
    // marked (each field then marks what it places).
    if (!markLiterals_ && count > 0) {
        if (item.type == ElementType::integer && size == 4) {
            putIntegerRuns(p, step, count);
            return;
        }
        if (item.type == ElementType::real && size == 8) {
            putRealRuns(p, step, count);
            return;
        }
    }
    // Element by element; the element type is looked at once for the whole item.
    auto at = [p, step](std::int32_t i) { return p + i * step; };
    switch (item.type) {
    case ElementType::integer:
        for (std::int32_t i = 0; i < count; ++i)
            editIntegerValue(integerElement(at(i), size), at(i), size);
        return;
    case ElementType::real:
        for (std::int32_t i = 0; i < count; ++i)
            editRealValue(realElement(at(i), size), at(i), size);
        return;
    case ElementType::character:
        for (std::int32_t i = 0; i < count; ++i) editTextValue(at(i), size);
        return;
    case ElementType::logical:
        for (std::int32_t i = 0; i < count; ++i) editLogicalValue(at(i), size);
        return;
    case ElementType::complex:
        for (std::int32_t i = 0; i < count; ++i) putComplexElement(at(i), size);
        return;
    }
}

FormattedWrite::ElementEdit FormattedWrite::elementEdit(ElementType type) {
    switch (type) {
    case ElementType::integer:
        return [](FormattedWrite& w, const char* element, std::int32_t size) {
            w.editIntegerValue(integerElement(element, size), element, size);
        };
    case ElementType::real:
        return [](FormattedWrite& w, const char* element, std::int32_t size) {
            w.editRealValue(realElement(element, size), element, size);
        };
    case ElementType::character:
        return [](FormattedWrite& w, const char* element, std::int32_t size) {
            w.editTextValue(element, size);
        };
    case ElementType::logical:
        return [](FormattedWrite& w, const char* element, std::int32_t size) {
            w.editLogicalValue(element, size);
        };
    case ElementType::complex: break;
    }
    return [](FormattedWrite& w, const char* element, std::int32_t size) {
        w.putComplexElement(element, size);
    };
}

// Doubles each followed by a text (a residual and its flag): the F field
// and the A field edited here, any other field as for a single value.
void FormattedWrite::putRealTextPairs(const char* a, std::int64_t stepA, const char* b,
                                      std::int64_t stepB, std::int32_t textLength,
                                      std::int32_t pairs) {
    for (std::int32_t j = 0; j < pairs;) {
        putRealBy(interpreter_.next(*this), a + j * stepA);
        putTextBy(interpreter_.next(*this), b + j * stepB, textLength);
        ++j;
        // The further passes of a group of the two, as in 6(F6.2,A), at once.
        const DataDescriptor* d = nullptr;
        const DataDescriptor* t = nullptr;
        const std::int64_t passes = interpreter_.takePairPasses(pairs - j, d, t);
        for (const std::int32_t last = j + static_cast<std::int32_t>(passes); j < last; ++j) {
            putRealBy(d, a + j * stepA);
            putTextBy(t, b + j * stepB, textLength);
        }
    }
}

void FormattedWrite::putInterleaved(const ItemDescriptor& first, const ItemDescriptor& second) {
    const std::int32_t pairs = std::max(0, std::min(first.count, second.count));
    const char* const a = static_cast<const char*>(first.address);
    const char* const b = static_cast<const char*>(second.address);
    if (first.type == ElementType::real && first.elementSize == 8 &&
        second.type == ElementType::character) {
        putRealTextPairs(a, first.step(), b, second.step(), second.elementSize, pairs);
        putRest(first, second, pairs);
        return;
    }
    // The element types are looked at once for the whole list.
    const ElementEdit editA = elementEdit(first.type);
    const ElementEdit editB = elementEdit(second.type);
    const std::int32_t sizeA = first.elementSize;
    const std::int32_t sizeB = second.elementSize;
    const std::int64_t stepA = first.step();
    const std::int64_t stepB = second.step();
    for (std::int32_t j = 0; j < pairs; ++j) {
        editA(*this, a + j * stepA, sizeA);
        editB(*this, b + j * stepB, sizeB);
    }
    putRest(first, second, pairs);
}

// The rest of the longer of two interleaved items, after their `pairs`.
void FormattedWrite::putRest(const ItemDescriptor& first, const ItemDescriptor& second,
                             std::int32_t pairs) {
    const bool firstLonger = first.count > second.count;
    ItemDescriptor rest = firstLonger ? first : second;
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
