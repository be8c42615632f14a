/// \file
/// The record through which the host knows a GUI-side instance, and the type of its entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qk/binary/HostCallback.h>
#include <qk/binary/InstanceObject.h>
#include <qk/binary/RecordLayout.h>

namespace qk {

struct GuiInstanceRecord;

/// The entry through which the host sends every GUI opcode (GuiOpcode.h) to
/// an instance: (record, opcode, index, value, pointer, float).
/// Thread: one thread at a time for all GUI instances of a library, which
/// share state (the plug-in's one shared pin accessor); any thread
/// may be that thread, and the instance may call the host back from inside.
using GuiDispatchEntry = ResultWord(QK_CDECL*)(GuiInstanceRecord* record, std::int32_t opcode,
                                               std::int32_t index, std::int32_t value,
                                               void* pointer, float floatValue);

/// The record through which the host knows a GUI-side instance. It is
/// embedded in the instance; its address is what makeModule hands out, and
/// it ends with the instance at GUI opcode 1 (Close). Written once, at
/// construction.
/// 40 bytes of little-endian 32-bit words on the 32-bit builds.
struct GuiInstanceRecord {
    static constexpr std::uint32_t kMagic = 0x5345504D;  ///< bytes 4D 50 45 53
    static constexpr std::uint32_t kVersion = 1;         ///< the record's version

    std::uint32_t magic;               ///< kMagic
    std::uint32_t version;             ///< kVersion
    GuiDispatchEntry dispatcherEntry;  ///< the entry of every GUI opcode
    HostValue hostValue;               ///< the host's value from makeModule, never read
    GuiObject* object;                 ///< the instance that embeds this record
    std::uint32_t reserved[5];         ///< zero
};

/// The measured layout of GuiInstanceRecord on this build; the two checks that follow
/// state its 32-bit and 64-bit layouts (RecordLayout.h).
inline constexpr auto kGuiInstanceRecordLayout =
    recordLayout(sizeof(GuiInstanceRecord), offsetof(GuiInstanceRecord, magic),
                 offsetof(GuiInstanceRecord, version), offsetof(GuiInstanceRecord, dispatcherEntry),
                 offsetof(GuiInstanceRecord, hostValue), offsetof(GuiInstanceRecord, object),
                 offsetof(GuiInstanceRecord, reserved));
static_assert(on32Bit(kGuiInstanceRecordLayout, 40, 0, 4, 8, 12, 16, 20));
static_assert(on64Bit(kGuiInstanceRecordLayout, 56, 0, 4, 8, 16, 24, 32));

}  // namespace qk
