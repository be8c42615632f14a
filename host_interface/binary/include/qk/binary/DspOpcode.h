/// \file
/// The opcodes the host sends to a DSP-side instance.
#pragma once

#include <cstdint>

namespace qk {

/// DSP opcodes the host sends through the record's dispatcher entry. The
/// dispatcher takes them as unsigned: anything above GetRoutineInfo is
/// ignored, and so are 4, 5, 7, 9, 10 and 11 (answered 0).
/// Thread: the dispatcher entry's (DspInstanceRecord.h); GetRoutineInfo
/// writes the library's one shared RoutineRefInfo.
enum class DspOpcode : std::uint32_t {
    Open = 0,             ///< onOpen: builds the pins
    Close = 1,            ///< onClose, then the instance deletes itself
    SetSampleRate = 2,    ///< float argument
    SetBlockSize = 3,     ///< value argument
    DescribePin = 6,      ///< describePin(index, pointer): 1 or 0
    Notify = 8,           ///< onNotify; onNotifyValue(index) when index > 0
    Command = 12,         ///< onCommand(value, index, pointer)
    GetRoutineInfo = 13,  ///< answers the address of the library's RoutineRefInfo
};

/// The highest DSP opcode the dispatcher acts on.
constexpr std::uint32_t kLastDspOpcode = static_cast<std::uint32_t>(DspOpcode::GetRoutineInfo);

/// The opcode's name as declared above ("Notify"); null for a number that
/// is none of them. For traces and reports: the host, its tests and fuzzers
/// name opcodes with it.
constexpr const char* opcodeName(DspOpcode opcode) {
    switch (opcode) {
        case DspOpcode::Open:
            return "Open";
        case DspOpcode::Close:
            return "Close";
        case DspOpcode::SetSampleRate:
            return "SetSampleRate";
        case DspOpcode::SetBlockSize:
            return "SetBlockSize";
        case DspOpcode::DescribePin:
            return "DescribePin";
        case DspOpcode::Notify:
            return "Notify";
        case DspOpcode::Command:
            return "Command";
        case DspOpcode::GetRoutineInfo:
            return "GetRoutineInfo";
    }
    return nullptr;
}

}  // namespace qk
