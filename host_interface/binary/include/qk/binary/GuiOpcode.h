/// \file
/// The opcodes the host sends to a GUI-side instance.
#pragma once

#include <cstdint>

namespace qk {

/// GUI opcodes the host sends through the record's dispatcher entry. The
/// dispatcher takes them as unsigned: anything above Opcode12 is ignored
/// (answered 0). Thread: the dispatcher entry's, one thread at a time for all
/// GUI instances of a library (GuiInstanceRecord.h).
enum class GuiOpcode : std::uint32_t {
    Opcode0 = 0,     ///< boolean: index equals 1
    Close = 1,       ///< onClose, then the instance deletes itself
    Opcode2 = 2,     ///< index, pointer
    Opcode3 = 3,     ///< pointer, float bits, (index, value)
    Opcode4 = 4,     ///< as opcode 3
    Opcode5 = 5,     ///< as opcode 3
    Opcode6 = 6,     ///< value, index, pointer
    PinChanged = 7,  ///< the value of pin `index` has changed
    Opcode8 = 8,     ///< pointer
    Opcode9 = 9,     ///< pointer
    Query10 = 10,    ///< answers a boolean
    Opcode11 = 11,   ///< index
    Opcode12 = 12,   ///< index
};

/// The highest GUI opcode the dispatcher acts on.
constexpr std::uint32_t kLastGuiOpcode = static_cast<std::uint32_t>(GuiOpcode::Opcode12);

/// The name of an opcode with a meaning of its own ("PinChanged"); null for
/// the numbered ones (Opcode0, Opcode2, ...) and for a number that is none
/// of them. For traces and reports: the host, its tests and fuzzers name
/// opcodes with it.
constexpr const char* opcodeName(GuiOpcode opcode) {
    switch (opcode) {
        case GuiOpcode::Close:
            return "Close";
        case GuiOpcode::PinChanged:
            return "PinChanged";
        case GuiOpcode::Query10:
            return "Query10";
        default:
            return nullptr;
    }
}

}  // namespace qk
