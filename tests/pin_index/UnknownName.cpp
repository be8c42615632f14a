// Must not compile: no row of the table is named "Invret".
#include <array>

#include <qk/PinIndex.h>
#include <qk/PinRow.h>

namespace {

constexpr std::array<qk::PinRow, 3> kPins{{
    {"Mode", qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Invert", qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Out", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
}};
[[maybe_unused]] constexpr std::int32_t kInvert = qk::pinIndex<kPins, "Invret">;

}  // namespace
