#pragma once

#include <array>

#include <qk/PinRow.h>

namespace threshold {

// Threshold's pin table: its definition reports it to the host, and its GUI
// side finds each pin in it by name (qk::pinIndex) and reads the lists of
// the two list pins from it.
inline constexpr std::array<qk::PinRow, 3> kPins{{
    {"Level", qk::PinDirection::In, qk::PinDatatype::Enum16, "range 0,10", qk::PinFlags::GuiSide},
    {"Threshold", qk::PinDirection::In, qk::PinDatatype::Enum16, "range 0,10",
     qk::PinFlags::GuiSide},
    {"Reached", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
}};

}  // namespace threshold
