// A test plug-in whose DSP and GUI sides share a scratch word
// (SharedScratchDsp.h): "In", a boolean input, and "Echo" and "Copy", integer
// outputs the GUI side writes from it.
#include <array>

#include <qk/ModuleDefinition.h>

#include "SharedScratchDsp.h"
#include "SharedScratchGui.h"

using namespace qk;

namespace {

constexpr std::int32_t kInPin = 0;
constexpr std::int32_t kEchoPin = 1;
constexpr std::int32_t kCopyPin = 2;

// The fault: one scratch word for every instance of either side, on any thread.
std::int32_t scratch = 0;

}  // namespace

ResultWord SharedScratchDsp::dispatch(std::int32_t opcode, std::int32_t index, std::int32_t value,
                                      void* pointer, float floatValue) {
    scratch = -1 - opcode;
    return PinTableModule::dispatch(opcode, index, value, pointer, floatValue);
}

void SharedScratchGui::onGuiPinChanged(GuiPin& pin) {
    // Only In's notices count, so that the writes, reported back, settle.
    if (pin.index() != kInPin) return;
    scratch = accessPin(kInPin).readInt();
    accessPin(kEchoPin).writeInt(scratch);
    accessPin(kCopyPin).writeInt(scratch);
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 3> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
        {"Echo", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
        {"Copy", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kSharedScratch{
        "QK shared scratch", "QK shared scratch 1.0",
        "A plug-in whose two sides share a scratch word", kPins};
    return kSharedScratch;
}
