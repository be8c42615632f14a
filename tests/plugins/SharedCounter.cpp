// A test plug-in whose GUI instances share a counter (SharedCounter.h):
// "In", a boolean input, and "Count", an integer output the GUI side writes.
#include "SharedCounter.h"

#include <array>
#include <cstdint>

#include <qk/ModuleDefinition.h>

using namespace qk;

namespace {

constexpr std::int32_t kInPin = 0;
constexpr std::int32_t kCountPin = 1;

// The fault: one count for every instance of the library.
std::int32_t noticesSeen = 0;

}  // namespace

void SharedCounter::onGuiPinChanged(GuiPin& pin) {
    // Only In's notices count, so that the write to Count, reported back, settles.
    if (pin.index() != kInPin) return;
    ++noticesSeen;
    accessPin(kCountPin).writeInt(noticesSeen);
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 2> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
        {"Count", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kSharedCounter{"QK shared counter", "QK shared counter 1.0",
                                                     "A plug-in whose instances share a counter",
                                                     kPins};
    return kSharedCounter;
}
