// Must not compile: two rows of the table are named "Out", so the name
// stands for no one pin.
#include <array>

#include <qk/PinIndex.h>
#include <qk/PinRow.h>

namespace {

constexpr std::array<qk::PinRow, 3> kPins{{
    {"Mode", qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Out", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Out", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
}};
[[maybe_unused]] constexpr std::int32_t kMode = qk::pinIndex<kPins, "Mode">;
[[maybe_unused]] constexpr std::int32_t kOut = qk::pinIndex<kPins, "Out">;

}  // namespace
