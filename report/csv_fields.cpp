// The number fields of a CSV record.
#include "report/csv_fields.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace peltovar {

namespace {

// Room for the longest shortest form of a double, "-2.2250738585072014e-308"
// (24 characters), and for any 64-bit integer (20).
constexpr int FIELD_CAPACITY = 32;

}  // namespace

void appendCsvDouble(std::string& record, double value) {
    if (std::isnan(value)) {
        record += "NaN";
        return;
    }
    if (std::isinf(value)) {
        record += value < 0 ? "-Inf" : "Inf";
        return;
    }
    char field[FIELD_CAPACITY];
    const std::to_chars_result result = std::to_chars(field, field + FIELD_CAPACITY, value);
    assert(result.ec == std::errc() && "the field holds every shortest form of a double");
    record.append(field, result.ptr);
}

void appendCsvInteger(std::string& record, std::int64_t value) {
    char field[FIELD_CAPACITY];
    const std::to_chars_result result = std::to_chars(field, field + FIELD_CAPACITY, value);
    assert(result.ec == std::errc() && "the field holds every 64-bit integer");
    record.append(field, result.ptr);
}

}  // namespace peltovar
