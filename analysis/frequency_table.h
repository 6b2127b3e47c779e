// The table of frequencies: rows by columns of 32-bit integers, indexed from 1,
// stored column by column in working storage owned by the run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peltovar {

// A view of the table's cells; the storage belongs to the working storage of
// the run and outlives every use of the table. Cell (i, j) is held at
// (j - 1) * rowCount + (i - 1).
struct FrequencyTable {
    std::int32_t rowCount = 0;
    std::int32_t columnCount = 0;
    std::int32_t* cells = nullptr;

    // Position of cell (row, column), both counted from 1, in `cells`.
    std::size_t cellIndex(std::int32_t row, std::int32_t column) const {
        return static_cast<std::size_t>(column - 1) * static_cast<std::size_t>(rowCount) +
               static_cast<std::size_t>(row - 1);
    }
    // Bytes from one cell of a row to the next (the table is stored column
    // by column, so one row's cells lie rowCount cells apart).
    std::int32_t rowStrideBytes() const {
        return rowCount * static_cast<std::int32_t>(sizeof(std::int32_t));
    }
    std::int32_t& at(std::int32_t row, std::int32_t column) {
        return cells[cellIndex(row, column)];
    }
    std::int32_t at(std::int32_t row, std::int32_t column) const {
        return cells[cellIndex(row, column)];
    }
};

}  // namespace peltovar
