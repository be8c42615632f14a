/// \file
/// One row of a module's pin table.
#pragma once

#include <qk/binary/PinDescription.h>

namespace qk {

/// One row of a module's pin table: what the DSP side reports for one pin
/// when the host asks for its description (DSP opcode 6, and the layer itself
/// at open). The row's index in the table is the pin's index.
struct PinRow {
    const char* name;        ///< static 8-bit zero-terminated text
    PinDirection direction;  ///< input or output
    PinDatatype datatype;    ///< the pin's value type
    const char* listText;    ///< Enum16 pins: the list text ("OFF,ON", "range 0,10"); else null
    PinFlags flags;          ///< PinFlags::GuiSide for a pin whose value the host holds for the GUI
};

}  // namespace qk
