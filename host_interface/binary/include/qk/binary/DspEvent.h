/// \file
/// The event record of the DSP side and the event types it acts on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <qk/binary/RecordLayout.h>

namespace qk {

/// Event types the DSP side acts on; any other type is ignored.
enum class DspEventType : std::uint32_t {
    PinStatus = 0,     ///< pin `extra` takes `value` as its status
    Values = 2,        ///< onValuesEvent(stamp, value, low 16 bits of shortValue)
    CallRoutine = 21,  ///< the routine that `extra` stands for runs on the object
};

/// The event type as the 32-bit word of DspEvent::type.
constexpr std::uint32_t toWord(DspEventType type) {
    return static_cast<std::uint32_t>(type);
}

/// The event record the host delivers through the event entry and that
/// sendEvent hands to the host: six little-endian 32-bit words, 24 bytes, on
/// every build. It lives only for the call that carries it.
struct DspEvent {
    std::uint32_t stamp;       ///< set by the sender; first argument of onValuesEvent
    std::uint32_t type;        ///< a DspEventType
    std::uint32_t value;       ///< new pin status, or second argument of onValuesEvent
    std::uint32_t shortValue;  ///< low 16 bits: third argument of onValuesEvent
    std::uint32_t extra;       ///< pin index, or the token of the routine to call
    std::uint32_t reserved;    ///< 0 in every event the layer sends; never read
};

/// The measured layout of DspEvent on this build; the two checks that follow
/// state its 32-bit and 64-bit layouts (RecordLayout.h).
inline constexpr auto kDspEventLayout =
    recordLayout(sizeof(DspEvent), offsetof(DspEvent, stamp), offsetof(DspEvent, type),
                 offsetof(DspEvent, value), offsetof(DspEvent, shortValue),
                 offsetof(DspEvent, extra), offsetof(DspEvent, reserved));
static_assert(on32Bit(kDspEventLayout, 24, 0, 4, 8, 12, 16, 20));
static_assert(on64Bit(kDspEventLayout, 24, 0, 4, 8, 12, 16, 20));

}  // namespace qk
