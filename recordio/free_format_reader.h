// The free-format (list-directed) READ statement: separators, repeats, nulls, slash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "recordio/input_source.h"
#include "recordio/item_descriptor.h"

namespace peltovar {

// Reads the values of one READ statement at a time from an input source.
// A statement is begin(), any number of transfer() calls with the items of
// its list in order, then end(). Every failure (a bad value, the end of the
// input) goes through InputSource::raise and does not return.
class FreeFormatReader {
public:
    // Characters of the current value that are kept; a longer value is an
    // invalid number of the element's class.
    static constexpr int VALUE_TEXT_SIZE = 260;
    // Largest repeat count r of r*c and r*.
    static constexpr std::int32_t MAX_REPEAT = 65535;

    enum class ScanState : std::uint8_t { plain, parenthesised, quoted };

    // Starts a READ statement on `source`: separator comma, no repeat pending.
    void begin(InputSource& source) {
        source_ = &source;
        ahead_ = {};
        separator_ = ',';
        repeatLeft_ = 0;
        valueLength_ = 0;
        scanState_ = ScanState::plain;
        commaAt_ = -1;
        recordDone_ = false;
    }
    // Reads values into the elements of `items`, in order. Items with a count
    // of 0 or less are passed over; after a slash no element takes a value.
    void transfer(std::span<const ItemDescriptor> items);
    // The end of the list: the rest of the last record touched is skipped,
    // unless the last value ended at that record's end (already skipped).
    void end() {
        ahead_ = {};
        if (!recordDone_) source_->skipRestOfRecord();
        source_ = nullptr;
    }
    // The text of the value under way, as far as it has been kept.
    std::string_view valueText() const {
        return {valueText_, static_cast<std::size_t>(valueLength_ > 0 ? valueLength_ : 0)};
    }

private:
    // Values (or nulls, or the next of a repeat) into up to `count` elements
    // of `item`, from `element` on, `stride` bytes apart, scanned in the
    // source's buffered bytes where it has them (else byte by byte), and
    // across records; returns how many elements were reached (at least one).
    // A value that is not a 4-byte integer of up to nine digits ends the pass.
    std::int32_t scanValues(const ItemDescriptor& item, char* element, std::ptrdiff_t stride,
                            std::int32_t count);
    // A line end met while scanning, left in place: finishes its record.
    void leaveRecord();
    void appendToValue(ElementType type, char c);
    // The error of a value longer than the value text area, by element class.
    int tooLongError(ElementType type) const;
    void storeValue(const ItemDescriptor& item, char* element);
    void storeInteger(const ItemDescriptor& item, char* element);
    // Stores a converted integer, if it fits the element (else F6100).
    void storeIntegerValue(const ItemDescriptor& item, char* element, std::int32_t value);
    void storeReal(const ItemDescriptor& item, char* element);
    void storeRealComponent(std::int32_t size, char* component, const char* text,
                            std::size_t length);
    void storeCharacter(const ItemDescriptor& item, char* element);
    void storeLogical(const ItemDescriptor& item, char* element);
    void storeComplex(const ItemDescriptor& item, char* element);

    InputSource* source_ = nullptr;
    // Bytes the source offered after those taken, for the next value: they
    // stay in its buffer until the source is asked for anything else.
    std::string_view ahead_;
    // What ended the previous value: ',', ' ', '/' or '\''.
    char separator_ = ',';
    std::uint16_t repeatLeft_ = 0;
    char valueText_[VALUE_TEXT_SIZE] = {};
    std::int16_t valueLength_ = 0;
    ScanState scanState_ = ScanState::plain;
    std::int16_t commaAt_ = -1;
    bool recordDone_ = false;
};

}  // namespace peltovar
