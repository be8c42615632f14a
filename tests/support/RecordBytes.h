#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Byte-level views of an instance record, for the tests that compare a
// record's bytes with the bytes expected at this build's offsets.

// A copy of `count` bytes from `address`.
inline std::vector<std::uint8_t> bytesOf(const void* address, std::size_t count) {
    const auto* first = static_cast<const std::uint8_t*>(address);
    return std::vector<std::uint8_t>(first, first + count);
}

// Writes `value`'s bytes into `bytes` at `offset`, as a record's field there holds them.
template <class Field>
void place(std::vector<std::uint8_t>& bytes, std::size_t offset, Field value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}
