#include "ThresholdGui.h"

#include <new>
#include <optional>
#include <string_view>

#include "EnumList.h"
#include "ThresholdPins.h"
#include "WideText.h"

namespace {

// The pin's value when its list holds it.
std::optional<std::int32_t> listedValue(const GuiPin& pin, std::string_view listText) {
    const std::int32_t value = pin.readInt();
    if (!isValueInList(toWideText(listText), value)) return std::nullopt;
    return value;
}

}  // namespace

void ThresholdGui::onGuiPinChanged(GuiPin& /*changed*/) {
    // Accessors of our own, held by value: no nested call can redirect them.
    const GuiPin level = accessPin(threshold::kLevel);
    const GuiPin limit = accessPin(threshold::kThreshold);
    const GuiPin reached = accessPin(threshold::kReached);
    try {
        const std::optional<std::int32_t> levelValue = listedValue(level, threshold::kLevelList);
        const std::optional<std::int32_t> limitValue =
            listedValue(limit, threshold::kThresholdList);
        const std::int32_t wanted = levelValue && limitValue && *levelValue >= *limitValue ? 1 : 0;
        // Written only when it changes: the host then has nothing to report back.
        if (reached.readInt() != wanted) reached.writeInt(wanted);
    } catch (const std::bad_alloc&) {
        // Reading the lists needs memory; without it this notice changes
        // nothing, and no exception reaches the host.
    }
}
