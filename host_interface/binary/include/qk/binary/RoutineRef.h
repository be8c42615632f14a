/// \file
/// A DSP module's member routine as the binary interface carries it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qk/binary/CallingConvention.h>
#include <qk/binary/InstanceObject.h>
#include <qk/binary/RecordLayout.h>

namespace qk {

/// A member routine of a DSP module, as a code address: it runs on the module
/// object and takes nothing else. The record's process entry holds one; the
/// host may pass further arguments, which a cdecl routine safely ignores.
using ProcessRoutine = void(QK_CDECL*)(DspObject* object);

/// A reference to a member routine of the module: four 32-bit words on the
/// 32-bit builds (the code address pointer-wide on the 64-bit test build).
struct RoutineRef {
    ProcessRoutine code;       ///< code address of the routine; null means no routine
    std::int32_t adjustment;   ///< byte offset added to the object's address
    std::uint32_t further[2];  ///< copied and compared, no other meaning
};

/// The one record per library that DSP opcode 13 fills and answers with.
/// Shared by all DSP instances of the library: each opcode 13, to any
/// instance on any thread, rewrites it (word by word, atomically) to describe
/// the instance asked, so an answer holds only until the next opcode 13 to
/// the library. All zero before the first.
struct RoutineRefInfo {
    std::uint32_t one;      ///< 1
    std::uint32_t refSize;  ///< 16, the size of a RoutineRef on the 32-bit builds
    RoutineRef* routine;    ///< the current process routine of the instance asked last
    std::uint32_t zero;     ///< 0
};

/// The measured layout of RoutineRef on this build; the two checks that follow
/// state its 32-bit and 64-bit layouts (RecordLayout.h).
inline constexpr auto kRoutineRefLayout =
    recordLayout(sizeof(RoutineRef), offsetof(RoutineRef, code), offsetof(RoutineRef, adjustment),
                 offsetof(RoutineRef, further));
static_assert(on32Bit(kRoutineRefLayout, 16, 0, 4, 8));
static_assert(on64Bit(kRoutineRefLayout, 24, 0, 8, 12));
/// The measured layout of RoutineRefInfo on this build; the two checks that follow
/// state its 32-bit and 64-bit layouts (RecordLayout.h).
inline constexpr auto kRoutineRefInfoLayout = recordLayout(
    sizeof(RoutineRefInfo), offsetof(RoutineRefInfo, one), offsetof(RoutineRefInfo, refSize),
    offsetof(RoutineRefInfo, routine), offsetof(RoutineRefInfo, zero));
static_assert(on32Bit(kRoutineRefInfoLayout, 16, 0, 4, 8, 12));
static_assert(on64Bit(kRoutineRefInfoLayout, 24, 0, 4, 8, 16));

}  // namespace qk
