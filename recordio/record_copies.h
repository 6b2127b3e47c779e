// The records a group of write statements wrote to one unit, kept to be written to further units.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace peltovar {

// Storage kept by the engine from one group to the next, so that a group
// takes no new room once it has held the largest one.
struct CopiedRecords {
    struct Record {
        std::size_t offset = 0;  // into chars (and marks)
        std::size_t size = 0;    // without the two characters kept after it
        bool leftOpen = false;
        bool statementStart = false;  // the first record of a write statement
    };

    // Keeps a record; `marks` (one per character) when literal text is
    // marked. `data` has room for two characters after the record, which
    // are kept with it: room for a file's line end.
    void add(const char* data, const char* recordMarks, std::size_t size, bool leftOpen) {
        const std::size_t offset = used;
        used = offset + size + 2;
        if (used > chars.size()) [[unlikely]]
            chars.resize(std::max(used, 2 * chars.size()));
        std::memcpy(chars.data() + offset, data, size + 2);
        if (recordMarks && size > 0) {
            marks.resize(offset + size + 2);
            std::memcpy(marks.data() + offset, recordMarks, size);
        }
        records.push_back({offset, size, leftOpen, nextStartsStatement});
        nextStartsStatement = false;
    }
    void clear() {
        used = 0;
        marks.clear();
        records.clear();
        nextStartsStatement = false;
    }

    // The records' characters, [0, used); the storage beyond is kept for
    // the next group.
    std::vector<char> chars;
    std::size_t used = 0;
    std::vector<char> marks;
    std::vector<Record> records;
    bool nextStartsStatement = false;
};

}  // namespace peltovar
