#include "validation/checks/StressValues.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <limits>

namespace {

std::int32_t floatWord(float number) {
    return std::bit_cast<std::int32_t>(number);
}

ValueChoices listChoices(const PinInfo& pin) {
    ValueChoices choices;
    std::int32_t highest = 0;
    for (const ListItem& item : pin.labels().items) {
        choices.inside.push_back(item.value);
        highest = std::max(highest, item.value);
    }
    const std::int32_t next = highest == INT_MAX ? INT_MIN : highest + 1;
    for (const std::int32_t word : {-1, next, INT_MIN, INT_MAX, 65536}) {
        if (std::find(choices.inside.begin(), choices.inside.end(), word) == choices.inside.end()) {
            choices.outside.push_back(word);
        }
    }
    if (choices.inside.empty()) choices.inside = {0, 1};
    return choices;
}

// Any 32-bit pattern is a float a host may hold: besides the ordinary
// numbers, -0, the subnormals, quiet and signalling NaNs (a negative one
// too), the infinities and the largest finite numbers.
ValueChoices floatChoices() {
    using Limits = std::numeric_limits<float>;
    return {{floatWord(0.0f), floatWord(0.5f), floatWord(1.0f), floatWord(-1.0f), floatWord(440.0f),
             floatWord(-0.0f)},
            {floatWord(Limits::quiet_NaN()), floatWord(-Limits::quiet_NaN()),
             floatWord(Limits::signaling_NaN()), floatWord(Limits::infinity()),
             floatWord(-Limits::infinity()), floatWord(Limits::max()), floatWord(Limits::lowest()),
             floatWord(Limits::denorm_min()), floatWord(-Limits::denorm_min()),
             floatWord(Limits::min() / 2.0f)}};
}

}  // namespace

ValueChoices choicesFor(const PinInfo& pin) {
    if (pin.isList()) return listChoices(pin);
    if (pin.isBool()) return {{0, 1}, {2, -1, 255, INT_MIN, INT_MAX}};
    if (pin.isFloat()) return floatChoices();
    // Every word is a value of an integer pin: the extremes stand for "outside".
    return {{0, 1, -1, 7, 1000}, {INT_MIN, INT_MAX}};
}
