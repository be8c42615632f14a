// Must not compile: "Mo" is the start of a row's name ("Mode"), not a name
// the table has.
#include <array>

#include <qk/PinIndex.h>
#include <qk/PinRow.h>

namespace {

constexpr std::array<qk::PinRow, 2> kPins{{
    {"Mode", qk::PinDirection::In, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
    {"Out", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
}};
[[maybe_unused]] constexpr std::int32_t kMode = qk::pinIndex<kPins, "Mo">;

}  // namespace
