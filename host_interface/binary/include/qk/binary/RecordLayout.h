/// \file
/// The layout checks: a record's size and field offsets on 32-bit and 64-bit builds.
#pragma once

#include <array>
#include <cstddef>

namespace qk {

/// The layout checks of the interface records: a record's size and the
/// offsets of its fields in declaration order, measured on this build and
/// compared with the layout stated for 32-bit builds (x86: the shipped DLLs
/// and the 32-bit Linux build) and for 64-bit builds (x86-64: the native test
/// builds). Each record's header states both, one line each:
///
///     inline constexpr auto kRLayout = recordLayout(sizeof(R), offsetof(R, a), offsetof(R, b));
///     static_assert(on32Bit(kRLayout, 8, 0, 4));   // size 8; a at 0, b at 4
///     static_assert(on64Bit(kRLayout, 16, 0, 8));  // size 16; a at 0, b at 8
template <std::size_t FieldCount>
struct RecordLayout {
    std::size_t size;                             ///< sizeof the record
    std::array<std::size_t, FieldCount> offsets;  ///< its fields' offsets, in declaration order
    /// Equal when size and every offset are.
    friend constexpr bool operator==(const RecordLayout&, const RecordLayout&) = default;
};

/// The layout of a record of `size` bytes whose fields lie at `offsets`.
template <class... Offsets>
constexpr RecordLayout<sizeof...(Offsets)> recordLayout(std::size_t size, Offsets... offsets) {
    return {size, {static_cast<std::size_t>(offsets)...}};
}

/// On 32-bit builds: whether `measured` is the layout of the given size and
/// offsets. True on 64-bit builds, which the on64Bit line checks.
template <std::size_t FieldCount, class... Offsets>
constexpr bool on32Bit(const RecordLayout<FieldCount>& measured, std::size_t size,
                       Offsets... offsets) {
    return sizeof(void*) != 4 || measured == recordLayout(size, offsets...);
}

/// On 64-bit builds: whether `measured` is the layout of the given size and
/// offsets. True on 32-bit builds, which the on32Bit line checks.
template <std::size_t FieldCount, class... Offsets>
constexpr bool on64Bit(const RecordLayout<FieldCount>& measured, std::size_t size,
                       Offsets... offsets) {
    return sizeof(void*) != 8 || measured == recordLayout(size, offsets...);
}

}  // namespace qk
