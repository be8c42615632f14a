/// \file
/// The host's callback, the words it passes and answers, and the host opcodes instances send.
#pragma once

#include <cstdint>

#include <qk/binary/CallingConvention.h>

namespace qk {

/// The word a host call or an instance entry answers with. On the 32-bit
/// builds it is exactly the 32-bit integer of the binary interface; on the
/// 64-bit test build it is pointer-wide, so that the answers that carry an
/// address (the text of GUI host opcode 7, the record of DSP opcode 13) fit.
using ResultWord = std::intptr_t;

/// The host's opaque value from makeModule, kept in the instance record and
/// never interpreted by the layer. Pointer-wide, as a host would pass one.
using HostValue = std::uintptr_t;

/// The host's function for every request an instance makes:
/// (instance record, opcode, index, value, pointer, float). The first argument
/// is always the address of the calling instance's record, never the object.
/// The float travels as a 4-byte single, never widened to a double. Unused
/// arguments are 0, null or 0.0.
/// Thread: an instance calls it only from inside a call the host makes on it
/// (an entry of its record, or makeModule's construction), on that thread.
/// The host may call back into the library from inside it: a GUI request may
/// lead to a nested pin-changed notice, for instance.
using HostCallback = ResultWord(QK_CDECL*)(void* record, std::int32_t opcode, std::int32_t index,
                                           std::int32_t value, void* pointer, float floatValue);

/// Host opcodes that GUI-side instances send.
enum class GuiHostOpcode : std::int32_t {
    WriteText = 6,      ///< index: pin; pointer: 8-bit text valid during the call
    ReadText = 7,       ///< index: pin; answers the address of 8-bit text
    Request8 = 8,       ///< index, value, pointer: the caller's
    ReadValue = 14,     ///< index: pin; pointer: 4-byte slot the host fills
    WriteValue = 15,    ///< index: pin; value: integer, or float argument
    ReadWideText = 17,  ///< index: pin; first answers n, then fills n units
    Request18 = 18,     ///< pointer: the caller's
    Request19 = 19,     ///< pointer: the caller's
    Query20 = 20,       ///< pointer: the caller's; non-zero means true
};

/// Host opcodes that DSP-side instances send.
enum class DspHostOpcode : std::int32_t {
    PinRequest0 = 0,             ///< index: pin; value, pointer: the caller's
    PinQuery1 = 1,               ///< index: pin; non-zero means true
    Position = 3,                ///< answers an integer position
    PinRequest4 = 4,             ///< index: pin; value, pointer: the caller's
    PinInitialValue = 7,         ///< index: pin; answers the pin's initial word
    PinBufferPosition = 8,       ///< index: pin; answers an integer position
    Opened = 10,                 ///< sent by a module after its open
    PinCount = 14,               ///< answers the number of pins; 0 or less: none
    Event = 19,                  ///< pointer: a six-word event valid during the call
    ProcessRoutineChanged = 22,  ///< the record names a new process routine
};

/// Every GUI host opcode, in increasing order: what a host answers.
inline constexpr GuiHostOpcode kGuiHostOpcodes[] = {
    GuiHostOpcode::WriteText, GuiHostOpcode::ReadText,   GuiHostOpcode::Request8,
    GuiHostOpcode::ReadValue, GuiHostOpcode::WriteValue, GuiHostOpcode::ReadWideText,
    GuiHostOpcode::Request18, GuiHostOpcode::Request19,  GuiHostOpcode::Query20,
};

/// Whether the request's index names one of the module's pins: the GUI
/// side's pin requests (WriteText, ReadText, ReadValue, WriteValue,
/// ReadWideText), which a host answers from the pin it names.
constexpr bool indexNamesPin(GuiHostOpcode opcode) {
    switch (opcode) {
        case GuiHostOpcode::WriteText:
        case GuiHostOpcode::ReadText:
        case GuiHostOpcode::ReadValue:
        case GuiHostOpcode::WriteValue:
        case GuiHostOpcode::ReadWideText:
            return true;
        default:
            return false;
    }
}

/// Every DSP host opcode, in increasing order: what a host answers.
inline constexpr DspHostOpcode kDspHostOpcodes[] = {
    DspHostOpcode::PinRequest0,     DspHostOpcode::PinQuery1,
    DspHostOpcode::Position,        DspHostOpcode::PinRequest4,
    DspHostOpcode::PinInitialValue, DspHostOpcode::PinBufferPosition,
    DspHostOpcode::Opened,          DspHostOpcode::PinCount,
    DspHostOpcode::Event,           DspHostOpcode::ProcessRoutineChanged,
};

/// The opcode's name as declared above ("ReadValue"); null for a number that
/// is none of them. For traces and reports: the host, its tests and fuzzers
/// name requests with it.
constexpr const char* opcodeName(GuiHostOpcode opcode) {
    switch (opcode) {
        case GuiHostOpcode::WriteText:
            return "WriteText";
        case GuiHostOpcode::ReadText:
            return "ReadText";
        case GuiHostOpcode::Request8:
            return "Request8";
        case GuiHostOpcode::ReadValue:
            return "ReadValue";
        case GuiHostOpcode::WriteValue:
            return "WriteValue";
        case GuiHostOpcode::ReadWideText:
            return "ReadWideText";
        case GuiHostOpcode::Request18:
            return "Request18";
        case GuiHostOpcode::Request19:
            return "Request19";
        case GuiHostOpcode::Query20:
            return "Query20";
    }
    return nullptr;
}

/// The opcode's name as declared above ("PinCount"); null for a number that
/// is none of them.
constexpr const char* opcodeName(DspHostOpcode opcode) {
    switch (opcode) {
        case DspHostOpcode::PinRequest0:
            return "PinRequest0";
        case DspHostOpcode::PinQuery1:
            return "PinQuery1";
        case DspHostOpcode::Position:
            return "Position";
        case DspHostOpcode::PinRequest4:
            return "PinRequest4";
        case DspHostOpcode::PinInitialValue:
            return "PinInitialValue";
        case DspHostOpcode::PinBufferPosition:
            return "PinBufferPosition";
        case DspHostOpcode::Opened:
            return "Opened";
        case DspHostOpcode::PinCount:
            return "PinCount";
        case DspHostOpcode::Event:
            return "Event";
        case DspHostOpcode::ProcessRoutineChanged:
            return "ProcessRoutineChanged";
    }
    return nullptr;
}

/// A host opcode as the callback's opcode argument.
///@{
constexpr std::int32_t toWord(GuiHostOpcode opcode) {
    return static_cast<std::int32_t>(opcode);
}
constexpr std::int32_t toWord(DspHostOpcode opcode) {
    return static_cast<std::int32_t>(opcode);
}
///@}

static_assert(sizeof(ResultWord) == sizeof(void*) && sizeof(HostValue) == sizeof(void*),
              "pointer-wide: on the 32-bit builds every argument and result of the host "
              "callback is one 32-bit word");
static_assert(sizeof(float) == 4, "the float argument is a 4-byte single");

}  // namespace qk
