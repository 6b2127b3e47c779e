// One item of a read or write list: element type, address, element size, element count, stride.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peltovar {

enum class ElementType : std::uint8_t { integer, logical, character, real, complex };

struct ItemDescriptor {
    ElementType type = ElementType::integer;
    void* address = nullptr;
    std::int32_t elementSize = 4;  // bytes of one element (one component for complex)
    std::int32_t count = 1;        // elements; 0 or less: the item is passed over
    // Bytes from one element to the next (a row of a table stored column by
    // column); 0: the elements follow one another.
    std::int32_t stride = 0;

    // Bytes from one element to the next: the stride, else the element's
    // size (both components of a complex element).
    std::int64_t step() const {
        if (stride != 0) return stride;
        return type == ElementType::complex ? 2 * std::int64_t{elementSize} : elementSize;
    }

    static ItemDescriptor integer(std::int32_t* p, std::int32_t n = 1) {
        return {ElementType::integer, p, 4, n, 0};
    }
    static ItemDescriptor integer(const std::int32_t* p, std::int32_t n = 1) {
        return {ElementType::integer, const_cast<std::int32_t*>(p), 4, n, 0};
    }
    // n integers strideBytes apart.
    static ItemDescriptor integer(std::int32_t* p, std::int32_t n, std::int32_t strideBytes) {
        return {ElementType::integer, p, 4, n, strideBytes};
    }
    static ItemDescriptor integer(const std::int32_t* p, std::int32_t n,
                                  std::int32_t strideBytes) {
        return {ElementType::integer, const_cast<std::int32_t*>(p), 4, n, strideBytes};
    }
    static ItemDescriptor real(double* p, std::int32_t n = 1) {
        return {ElementType::real, p, 8, n, 0};
    }
    static ItemDescriptor real(const double* p, std::int32_t n = 1) {
        return {ElementType::real, const_cast<double*>(p), 8, n, 0};
    }
    // n doubles strideBytes apart.
    static ItemDescriptor real(double* p, std::int32_t n, std::int32_t strideBytes) {
        return {ElementType::real, p, 8, n, strideBytes};
    }
    static ItemDescriptor real(const double* p, std::int32_t n, std::int32_t strideBytes) {
        return {ElementType::real, const_cast<double*>(p), 8, n, strideBytes};
    }
    // A fixed-length character string of `length` bytes (one element).
    static ItemDescriptor text(char* p, std::int32_t length) {
        return {ElementType::character, p, length, 1, 0};
    }
    static ItemDescriptor text(const char* p, std::int32_t length) {
        return {ElementType::character, const_cast<char*>(p), length, 1, 0};
    }
    // `count` one-byte character elements (a flag array).
    static ItemDescriptor characters(const char* p, std::int32_t n) {
        return {ElementType::character, const_cast<char*>(p), 1, n, 0};
    }
};

}  // namespace peltovar
