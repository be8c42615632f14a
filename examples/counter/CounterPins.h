#pragma once

#include <array>

#include <qk/PinRow.h>

// Counter's pin table: its definition reports it to the host, and its GUI
// side finds each pin in it by name (qk::pinIndex) and reads the lists of its
// two list pins from it.
//
// - "Trigger", a boolean: each rise from 0 to 1 counts.
// - "Step", a list of labelled values: what a rise adds ("One" adds 1,
//   "Two" 2, "Five" 5).
// - "Limit", a ranged integer from 0 to 16 (an Enum16 pin whose list text
//   is "range 0,16"): the count goes back to 0 when it would pass it.
// - "Count", a whole number the module writes: the instance's count.
inline constexpr std::array<qk::PinRow, 4> kCounterPins{{
    {"Trigger", qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Step", qk::PinDirection::In, qk::PinDatatype::Enum16, "One=1,Two=2,Five=5",
     qk::PinFlags::GuiSide},
    {"Limit", qk::PinDirection::In, qk::PinDatatype::Enum16, "range 0,16", qk::PinFlags::GuiSide},
    {"Count", qk::PinDirection::Out, qk::PinDatatype::Int32, nullptr, qk::PinFlags::GuiSide},
}};
