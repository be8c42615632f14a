#include "ThresholdGui.h"

#include <new>
#include <optional>
#include <string_view>

#include "EnumList.h"
#include "ThresholdPins.h"

namespace {

// A list text of the pin table as the list utility reads it: the texts are
// plain ASCII, so each character is one 16-bit unit.
WideString widened(std::string_view text) {
    return WideString(text.begin(), text.end());
}

// The pin's value when its list holds it.
std::optional<std::int32_t> listedValue(const GuiPin& pin, std::string_view listText) {
    const std::int32_t value = pin.readInt();
    if (!isValueInList(widened(listText), value)) return std::nullopt;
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
