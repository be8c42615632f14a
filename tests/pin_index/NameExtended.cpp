// Must not compile: "Modes" is a row's name ("Mode") with more after it, not
// a name the table has.
#include <array>

#include <qk/PinIndex.h>
#include <qk/PinRow.h>

namespace {

constexpr std::array<qk::PinRow, 2> kPins{{
    {"Mode", qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Out", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
}};
[[maybe_unused]] constexpr std::int32_t kModes = qk::pinIndex<kPins, "Modes">;

}  // namespace
