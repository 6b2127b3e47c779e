// The output side of the record formatter: write statements, item editing,
// record assembly with tabs and pending blanks, and list-directed writes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "recordio/engine.h"
#include "recordio/error_catalogue.h"

namespace peltovar {

void RecordIoEngine::beginWrite(int unit, FormatProgram program) {
    UnitEntry& entry = lookup(unit, false);
    beginStatement(StatementKind::write, entry);
    reading_ = false;
    interpreter_.begin(program);
    recordLength_ = 0;
    recordNext_ = 0;
    markLiterals_ = translateConsole_ && &entry == consoleOut_;
}

void RecordIoEngine::placeBlanks(std::int64_t count) {
    if (count > 0) recordNext_ += count;
}

void RecordIoEngine::placeChars(const char* data, std::int64_t size, bool fromLiteral) {
    if (size <= 0) return;
    std::int64_t end = recordNext_ + size;
    if (static_cast<std::int64_t>(record_.size()) < end) {
        record_.resize(static_cast<std::size_t>(std::max<std::int64_t>(
            end, static_cast<std::int64_t>(record_.size()) * 2)));
    }
    if (recordNext_ > recordLength_)
        std::memset(record_.data() + recordLength_, ' ',
                    static_cast<std::size_t>(recordNext_ - recordLength_));
    std::memcpy(record_.data() + recordNext_, data, static_cast<std::size_t>(size));
    if (markLiterals_) {
        if (recordMarks_.size() < record_.size()) recordMarks_.resize(record_.size());
        if (recordNext_ > recordLength_)
            std::memset(recordMarks_.data() + recordLength_, 0,
                        static_cast<std::size_t>(recordNext_ - recordLength_));
        std::memset(recordMarks_.data() + recordNext_, fromLiteral ? 1 : 0,
                    static_cast<std::size_t>(size));
    }
    recordNext_ = end;
    recordLength_ = std::max(recordLength_, end);
}

void RecordIoEngine::endOutputRecord(bool leftOpen) {
    writeRecordToUnit(*unit_, record_.data(), static_cast<std::size_t>(recordLength_), leftOpen,
                      markLiterals_ ? recordMarks_.data() : nullptr);
    recordLength_ = 0;
    recordNext_ = 0;
}

void RecordIoEngine::literal(const std::uint8_t* text, std::int32_t length) {
    if (reading_) runTimeError(ERR_LITERAL_ON_INPUT);
    placeChars(reinterpret_cast<const char*>(text), length, true);
}

void RecordIoEngine::newRecord() {
    if (reading_) {
        input_.skipRestOfRecord();
        inColumn_ = 0;
        inMaxColumn_ = 0;
        inRecordEnded_ = false;
        inMovePending_ = false;
        blockStartColumn_ = 0;
        refillsAtStart_ = unit_->refills;
        return;
    }
    endOutputRecord(false);
}

void RecordIoEngine::tabTo(std::int32_t column) {
    if (reading_) {
        std::int64_t target = column > 0 ? column - 1 : 0;
        std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
        if (target < from) positionedMode_ = true;
        inTarget_ = target;
        inMovePending_ = true;
        return;
    }
    recordNext_ = column > 0 ? column - 1 : 0;
}

void RecordIoEngine::tabLeft(std::int32_t count) {
    if (reading_) {
        std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
        inTarget_ = std::max<std::int64_t>(0, from - count);
        inMovePending_ = true;
        positionedMode_ = true;
        return;
    }
    recordNext_ = std::max<std::int64_t>(0, recordNext_ - count);
}

void RecordIoEngine::tabRight(std::int32_t count) {
    if (reading_) {
        std::int64_t from = inMovePending_ ? inTarget_ : inColumn_;
        inTarget_ = std::max<std::int64_t>(0, from + count);
        inMovePending_ = true;
        return;
    }
    placeBlanks(count);
}

std::int64_t RecordIoEngine::tabPosition() {
    if (reading_) return inMovePending_ ? inTarget_ : inColumn_;
    return recordNext_;
}

void RecordIoEngine::tabAdvance(std::int64_t count) {
    if (count <= 0) return;
    // Far beyond the end of any record; kept well inside 64 bits.
    constexpr std::int64_t LIMIT = INT64_MAX / 4;
    std::int64_t target = std::min(tabPosition(), LIMIT) + std::min(count, LIMIT);
    if (reading_) {
        inTarget_ = target;
        inMovePending_ = true;
        return;
    }
    recordNext_ = target;
}

void RecordIoEngine::editItemElement(const ItemDescriptor& item, const char* element) {
    DataDescriptor d;
    bool have = interpreter_.nextDescriptor(*this, d);
    std::uint8_t code = have ? d.code : 0;
    bool ok = code == EDIT_Z;
    switch (item.type) {
    case ElementType::integer: ok = ok || code == EDIT_I; break;
    case ElementType::real:
        ok = ok || code == EDIT_D || code == EDIT_E || code == EDIT_F || code == EDIT_G;
        break;
    case ElementType::character: ok = ok || code == EDIT_A; break;
    case ElementType::logical: ok = ok || code == EDIT_L; break;
    case ElementType::complex: ok = false; break;
    }
    if (!ok) {
        switch (item.type) {
        case ElementType::integer: runTimeError(ERR_EXPECTED_I);
        case ElementType::character: runTimeError(ERR_EXPECTED_A);
        case ElementType::logical: runTimeError(ERR_EXPECTED_L);
        default: runTimeError(ERR_EXPECTED_REAL_DESCRIPTOR);
        }
    }
    std::int32_t size = item.elementSize;
    if (code == EDIT_A) {
        std::int64_t n = size;
        std::int64_t w = d.w > 0 ? d.w : n;
        if (w > n) placeBlanks(w - n);
        placeChars(element, std::min(w, n));
        return;
    }
    EditedField f;
    bool plus = interpreter_.plusSigns();
    std::int32_t scale = interpreter_.scaleFactor();
    if (code == EDIT_Z) {
        f = editHex(element, static_cast<std::size_t>(size), d.w, scratch_);
    } else if (item.type == ElementType::integer) {
        std::int32_t v = 0;
        if (size == 4) std::memcpy(&v, element, 4);
        else if (size == 2) { std::int16_t s; std::memcpy(&s, element, 2); v = s; }
        else { std::int8_t s; std::memcpy(&s, element, 1); v = s; }
        f = editInteger(v, d.w, d.d, plus, scratch_);
    } else if (item.type == ElementType::real) {
        double v = 0;
        if (size == 8) std::memcpy(&v, element, 8);
        else { float s; std::memcpy(&s, element, 4); v = s; }
        switch (code) {
        case EDIT_F: f = editFixed(v, d.w, d.d, scale, plus, scratch_); break;
        case EDIT_E: f = editExponent(v, d.w, d.d, d.e, scale, plus, 'E', scratch_); break;
        case EDIT_D: f = editExponent(v, d.w, d.d, d.e, scale, plus, 'D', scratch_); break;
        default: f = editGeneral(v, d.w, d.d, d.e, scale, plus, scratch_); break;
        }
    } else {
        bool v = false;
        for (std::int32_t i = 0; i < size; ++i) v = v || element[i] != 0;
        f = editLogical(v, d.w, scratch_);
    }
    if (f.asterisks) {
        for (std::int64_t left = d.w; left > 0;) {
            static const char stars[] = "********************************";
            std::int64_t n = std::min<std::int64_t>(left, 32);
            placeChars(stars, n);
            left -= n;
        }
        return;
    }
    placeBlanks(f.leadingBlanks);
    placeChars(f.text, f.length);
}

void RecordIoEngine::putItem(const ItemDescriptor& item) {
    const char* p = static_cast<const char*>(item.address);
    for (std::int32_t i = 0; i < item.count; ++i) {
        editItemElement(item, p);
        p += item.elementSize;
    }
}

void RecordIoEngine::endWrite() {
    bool leftOpen = interpreter_.finalScan(*this);
    endOutputRecord(leftOpen);
    statement_ = StatementKind::none;
}

void RecordIoEngine::writeListDirected(int unit, std::span<const std::int32_t> ints,
                                       std::span<const double> doubles) {
    UnitEntry& entry = lookup(unit, false);
    beginStatement(StatementKind::write, entry);
    markLiterals_ = false;
    constexpr std::int64_t RECORD_LIMIT = 79;
    recordLength_ = 0;
    recordNext_ = 0;
    char field[32];
    auto put = [&](int width) {
        if (recordLength_ > 0 && recordLength_ + 1 + width > RECORD_LIMIT) endOutputRecord(false);
        placeChars(" ", 1);
        placeChars(field, width);
    };
    for (std::int32_t v : ints) put(formatListInteger(v, field));
    for (double v : doubles) put(formatListDouble(v, field));
    endOutputRecord(false);
    statement_ = StatementKind::none;
}

}  // namespace peltovar
