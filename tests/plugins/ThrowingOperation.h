#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <qk/binary/HostCallback.h>

// The test plug-in Thrower (Thrower.cpp): a module whose every operation
// throws when the host asks for it. The host value an instance is created
// with names the one operation of that instance that throws (any other host
// value, such as an address, names none); a pin-changed notice of pin "Boom"
// throws in every instance. Everything else behaves: the DSP side describes
// the pin table and, at open, installs its process routine and schedules a
// routine through a call-routine event; the GUI side copies "In" into "Out"
// and answers 1 to GUI opcode 10.
enum class ThrowingOperation : std::uint32_t {
    None,
    Create,  // the constructor of either side: makeModule
    DspOpen,
    DspClose,
    DspSampleRate,
    DspBlockSize,
    DspDescribePin,
    DspNotify,
    DspCommand,
    EventPinStatus,    // onPinStatusChanged, from a pin-status event
    EventValues,       // onValuesEvent
    EventCallRoutine,  // the routine a call-routine event runs
    Process,           // the process routine
    GuiOpcode0,
    GuiClose,
    GuiOpcode2,
    GuiOpcode3,
    GuiOpcode4,
    GuiOpcode5,
    GuiOpcode6,
    GuiOpcode8,
    GuiOpcode9,
    GuiOpcode10,
    GuiOpcode11,
    GuiOpcode12,
};

namespace thrower {

inline constexpr std::int32_t kIn = 0;     // integer input "In"
inline constexpr std::int32_t kBoom = 1;   // integer input "Boom": its notice throws
inline constexpr std::int32_t kOut = 2;    // integer output "Out": follows "In"
inline constexpr std::int32_t kLevel = 3;  // integer input "Level", the one DSP pin (DSP pin 0)

// What the notice of "Boom" throws.
inline constexpr const char* kBoomText = "the Boom pin blew up";

// The text an operation throws: "thrown by operation N".
inline std::string thrownText(ThrowingOperation operation) {
    return "thrown by operation " + std::to_string(static_cast<std::uint32_t>(operation));
}

// Throws when the instance's host value names `operation`.
inline void throwIfChosen(qk::HostValue hostValue, ThrowingOperation operation) {
    if (hostValue == static_cast<qk::HostValue>(operation)) {
        throw std::runtime_error(thrownText(operation));
    }
}

}  // namespace thrower
