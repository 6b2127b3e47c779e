// The free-format READ statement: its unit's input read by the engine's free-format reader.
#pragma once

#include <span>

#include "recordio/free_format_reader.h"
#include "recordio/item_descriptor.h"
#include "recordio/read_end.h"
#include "recordio/read_statement.h"

namespace peltovar {

// A free-format READ: the values of its list, taken by the reader the engine
// lends it from the statement's own view of its unit's input.
class FreeRead final : public ReadStatement {
public:
    FreeRead(UnitTable& units, UnitEntry& entry, FreeFormatReader& reader)
        : ReadStatement(units, entry), reader_(reader) {}

    // The statement begins with the first items of its list.
    void begin(std::span<const ItemDescriptor> items) {
        beginReading();
        firstLine_ = input_.here().line;
        reader_.begin(input_);
        reader_.transfer(items);
    }
    void transfer(std::span<const ItemDescriptor> items) { reader_.transfer(items); }
    ReadEnd end() {
        // Only a skip made by the end itself tells of characters left over.
        input_.forgetSkippedData();
        reader_.end();
        return {firstLine_, input_.skippedDataLine()};
    }
    // Where in its input error `number` was met, for the report.
    std::string where(int number) const {
        return whereLine(number, input_.fieldPlace(), reader_.valueText());
    }

private:
    FreeFormatReader& reader_;
    std::uint64_t firstLine_ = 0;
};

}  // namespace peltovar
