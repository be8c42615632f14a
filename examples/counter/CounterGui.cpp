#include "CounterGui.h"

#include <new>
#include <optional>

#include <qk/ListWalk.h>
#include <qk/PinIndex.h>

#include "CounterPins.h"

namespace {

// The pin's value when its list (in the pin table) holds it, else the list's
// first item's value. The list is read where it lies, without memory or
// exceptions; both lists here can be walked, so the fallback of 0 is never
// taken.
std::int32_t listValue(const qk::GuiPin& pin) {
    const char* listText = kCounterPins[static_cast<std::size_t>(pin.index())].listText;
    return qk::sanitiseListValue(std::nothrow, listText, pin.readInt()).value_or(0);
}

}  // namespace

void CounterGui::onGuiPinChanged(qk::GuiPin& /*changed*/) {
    // Accessors of our own, held by value: no nested call can redirect them.
    const qk::GuiPin trigger = accessPin(qk::pinIndex<kCounterPins, "Trigger">);
    const qk::GuiPin step = accessPin(qk::pinIndex<kCounterPins, "Step">);
    const qk::GuiPin limit = accessPin(qk::pinIndex<kCounterPins, "Limit">);
    const qk::GuiPin count = accessPin(qk::pinIndex<kCounterPins, "Count">);

    const bool triggerIsOn = trigger.readInt() != 0;
    if (triggerIsOn && !triggerWasOn_) count_ += listValue(step);
    triggerWasOn_ = triggerIsOn;
    if (count_ > listValue(limit)) count_ = 0;
    // Written only when it changes: the host then has nothing to report back.
    if (count.readInt() != count_) count.writeInt(count_);
}
