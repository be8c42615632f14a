#include "ThresholdGui.h"

#include <new>
#include <optional>
#include <string_view>

#include "ListWalk.h"
#include "ThresholdPins.h"

namespace {

// The pin's value when its list holds it. The list is read where it lies, in
// the pin table's text, without memory or exceptions; a text that cannot be
// walked holds nothing.
std::optional<std::int32_t> listedValue(const GuiPin& pin, std::string_view listText) {
    const std::int32_t value = pin.readInt();
    if (isValueInList(std::nothrow, listText, value) != true) return std::nullopt;
    return value;
}

}  // namespace

void ThresholdGui::onGuiPinChanged(GuiPin& /*changed*/) {
    // Accessors of our own, held by value: no nested call can redirect them.
    const GuiPin level = accessPin(threshold::kLevel);
    const GuiPin limit = accessPin(threshold::kThreshold);
    const GuiPin reached = accessPin(threshold::kReached);
    const std::optional<std::int32_t> levelValue = listedValue(level, threshold::kLevelList);
    const std::optional<std::int32_t> limitValue = listedValue(limit, threshold::kThresholdList);
    const std::int32_t wanted = levelValue && limitValue && *levelValue >= *limitValue ? 1 : 0;
    // Written only when it changes: the host then has nothing to report back.
    if (reached.readInt() != wanted) reached.writeInt(wanted);
}
