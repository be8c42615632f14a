// Must not compile: no constant names row 1, "Invert".
#include <array>

#include "PinIndex.h"
#include "PinRow.h"

namespace {

// Three rows, so indices 0, 1 and 2 each need a constant.
constexpr std::array<PinRow, 3> kPins{{
    {"Mode", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
    {"Invert", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
    {"Out", PinDirection::Out, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
}};
constexpr PinIndex<"Mode"> kMode{0};
constexpr PinIndex<"Out"> kOut{2};
// The constants given cover indices 0 and 2 only, leaving row 1 without one.
static_assert(pinIndicesMatch<kPins, kMode, kOut>());

}  // namespace
