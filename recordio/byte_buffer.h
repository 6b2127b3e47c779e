// A block of bytes that is always written before it is read.
#pragma once

#include <cstddef>
#include <memory>

namespace peltovar {

// An output buffer: its bytes are filled from the start and written out as
// far as they were filled, so it is obtained without being cleared.
class ByteBuffer {
public:
    // `size` bytes, whose contents are undefined until written; any bytes
    // held before are given up.
    void allocate(std::size_t size) {
        bytes_ = std::make_unique_for_overwrite<char[]>(size);
        size_ = size;
    }
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace peltovar
