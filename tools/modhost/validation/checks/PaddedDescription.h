#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <qk/binary/ModuleDescription.h>

// Bytes the host puts into records before a call, so that a word the
// plug-in writes where it should not stands out.
inline constexpr unsigned char kPattern = 0xA5;

// Whether bytes [from, to) still hold the pattern.
inline bool untouched(const unsigned char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (bytes[i] != kPattern) return false;
    }
    return true;
}

inline bool holdsPattern(const void* field, std::size_t size) {
    return untouched(static_cast<const unsigned char*>(field), 0, size);
}

// A ModuleDescription with room behind it, all bytes set to the pattern.
struct PaddedDescription {
    qk::ModuleDescription description;
    unsigned char tail[32];

    PaddedDescription() { std::memset(this, kPattern, sizeof *this); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(this); }
};

inline constexpr std::size_t kHostWordOffset = offsetof(qk::ModuleDescription, hostWord);
inline constexpr std::size_t kVersionOffset = offsetof(qk::ModuleDescription, interfaceVersion);
inline constexpr std::size_t kAfterVersion = kVersionOffset + sizeof(std::uint32_t);
