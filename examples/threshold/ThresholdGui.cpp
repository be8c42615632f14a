#include "ThresholdGui.h"

#include <new>
#include <optional>

#include <qk/ListWalk.h>
#include <qk/PinIndex.h>

#include "ThresholdPins.h"

namespace {

using threshold::kPins;

// The pin's value when its list (in the pin table) holds it. The list is
// read where it lies, without memory or exceptions; a text that cannot be
// walked holds nothing.
std::optional<std::int32_t> listedValue(const qk::GuiPin& pin) {
    const std::int32_t value = pin.readInt();
    const char* listText = kPins[static_cast<std::size_t>(pin.index())].listText;
    if (listText == nullptr) return std::nullopt;  // not a list pin
    if (qk::isValueInList(std::nothrow, listText, value) != true) return std::nullopt;
    return value;
}

}  // namespace

void ThresholdGui::onGuiPinChanged(qk::GuiPin& /*changed*/) {
    // Accessors of our own, held by value: no nested call can redirect them.
    const qk::GuiPin level = accessPin(qk::pinIndex<kPins, "Level">);
    const qk::GuiPin limit = accessPin(qk::pinIndex<kPins, "Threshold">);
    const qk::GuiPin reached = accessPin(qk::pinIndex<kPins, "Reached">);
    const std::optional<std::int32_t> levelValue = listedValue(level);
    const std::optional<std::int32_t> limitValue = listedValue(limit);
    const std::int32_t wanted = levelValue && limitValue && *levelValue >= *limitValue ? 1 : 0;
    // Written only when it changes: the host then has nothing to report back.
    if (reached.readInt() != wanted) reached.writeInt(wanted);
}
