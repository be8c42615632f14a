/// \file
/// The record through which the host knows a DSP-side instance, and the types of its entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qk/binary/DspEvent.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/InstanceObject.h>
#include <qk/binary/RecordLayout.h>
#include <qk/binary/RoutineRef.h>

namespace qk {

struct DspInstanceRecord;

/// \file
/// Threads on the DSP side: the host calls a DSP instance's three entries on
/// threads of its choosing, and several instances may run at the same time on
/// different threads. An instance's state is its own; the one record all DSP
/// instances of a library share is the answer to DSP opcode 13
/// (RoutineRefInfo, RoutineRef.h).

/// The entry through which the host sends every DSP opcode (DspOpcode.h) to
/// an instance: (record, opcode, index, value, pointer, float).
/// Thread: the host's, one call at a time per instance; the instance may call
/// the host back from inside it.
using DspDispatchEntry = ResultWord(QK_CDECL*)(DspInstanceRecord* record, std::int32_t opcode,
                                               std::int32_t index, std::int32_t value,
                                               void* pointer, float floatValue);

/// The entry through which the host delivers events (DspEvent.h); its first
/// argument is the object (the record's object word), not the record.
/// Thread: as the dispatcher entry.
using DspEventEntry = void(QK_CDECL*)(DspObject* object, DspEvent* event);

/// The record through which the host knows a DSP-side instance. It is
/// embedded in the instance; its address is what makeModule hands out, and
/// it ends with the instance at DSP opcode 1 (Close). 48 bytes of
/// little-endian 32-bit words on the 32-bit builds. The host reads it; of
/// its fields the instance rewrites only processEntry, when module code
/// installs another process routine.
struct DspInstanceRecord {
    static constexpr std::uint32_t kMagic = 0x5345504C;  ///< bytes 4C 50 45 53
    static constexpr std::uint32_t kVersion = 1;         ///< the record's version

    std::uint32_t magic;               ///< kMagic
    std::uint32_t version;             ///< kVersion
    HostValue hostValue;               ///< the host's value from makeModule, never read
    DspObject* object;                 ///< the instance that embeds this record
    std::uint32_t reserved1;           ///< zero
    DspDispatchEntry dispatcherEntry;  ///< the entry of every DSP opcode
    ProcessRoutine processEntry;       ///< the current process routine: thread as the entries
    DspEventEntry eventEntry;          ///< the entry of events
    std::uint32_t reserved2[4];        ///< zero
};

/// The measured layout of DspInstanceRecord on this build; the two checks that follow
/// state its 32-bit and 64-bit layouts (RecordLayout.h).
inline constexpr auto kDspInstanceRecordLayout = recordLayout(
    sizeof(DspInstanceRecord), offsetof(DspInstanceRecord, magic),
    offsetof(DspInstanceRecord, version), offsetof(DspInstanceRecord, hostValue),
    offsetof(DspInstanceRecord, object), offsetof(DspInstanceRecord, reserved1),
    offsetof(DspInstanceRecord, dispatcherEntry), offsetof(DspInstanceRecord, processEntry),
    offsetof(DspInstanceRecord, eventEntry), offsetof(DspInstanceRecord, reserved2));
static_assert(on32Bit(kDspInstanceRecordLayout, 48, 0, 4, 8, 12, 16, 20, 24, 28, 32));
static_assert(on64Bit(kDspInstanceRecordLayout, 72, 0, 4, 8, 16, 24, 32, 40, 48, 56));

}  // namespace qk
