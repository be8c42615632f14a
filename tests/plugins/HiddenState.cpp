// The hidden-state test plug-ins (HiddenState.h): one definition for all,
// the shape and the home of its state from the variant each is built as.
#include "HiddenState.h"

#include <array>

#include <qk/ModuleDefinition.h>

using namespace qk;

namespace {

constexpr std::int32_t kLevelPin = 0;
constexpr std::int32_t kOutPin = 1;
constexpr std::int32_t kTop = 99;

// A function-local static, so every instance in the library gets this same Memory, built on first
// use.
HiddenState::Memory& libraryMemory() {
    static HiddenState::Memory shared;
    return shared;
}

}  // namespace

HiddenState::HiddenState(HostCallback callback, HostValue hostValue)
    : SEGUI_base(callback, hostValue) {
    // Only FirstSeen takes an origin, and only once some instance has seen a notice; otherwise
    // origin_ stays 0 and Out is Level itself.
    if (kHiddenStateVariant.shape == HiddenShape::FirstSeen && memory().anySeen) {
        origin_ = memory().firstSeen;
    }
}

HiddenState::Memory& HiddenState::memory() {
    // Library returns the one shared Memory, Instance returns own_, so the same handler runs both
    // the fault and its twin.
    return kHiddenStateVariant.home == StateHome::Library ? libraryMemory() : own_;
}

void HiddenState::onGuiPinChanged(GuiPin& pin) {
    // Only Level's notices count, so that the writes to Out, reported back, settle.
    if (pin.index() != kLevelPin) return;
    const std::int32_t level = pin.readInt();
    Memory& kept = memory();
    switch (kHiddenStateVariant.shape) {
        case HiddenShape::LastValue:
            // Example, shared: A gets 5 and writes 1, then B gets 5, finds lastLevel already 5 and
            // writes nothing.
            if (level != kept.lastLevel) {
                kept.lastLevel = level;
                accessPin(kOutPin).writeInt(++changes_);
            }
            return;
        case HiddenShape::TopEdges: {
            const bool atTop = level == kTop;
            // atTop_ is per instance, so each instance counts its own rise into 99; shared,
            // topEdges sums every instance's rises.
            if (atTop && !atTop_) ++kept.topEdges;
            atTop_ = atTop;
            accessPin(kOutPin).writeInt(atTop ? kept.topEdges : level);
            return;
        }
        case HiddenShape::FirstSeen:
            if (!kept.anySeen) {
                kept.anySeen = true;
                kept.firstSeen = level;
            }
            // Example: first notice 40; an instance made afterwards has origin 40 and writes 10
            // for Level 50, while earlier ones write 50.
            accessPin(kOutPin).writeInt(level - origin_);
            return;
    }
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 2> kPins{{
        {"Level", PinDirection::In, PinDatatype::Enum16, "range 0,99", PinFlags::GuiSide},
        {"Out", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kHiddenState{"QK hidden state", "QK hidden state 1.0",
                                                   "A plug-in that keeps state for the tests",
                                                   kPins};
    return kHiddenState;
}
