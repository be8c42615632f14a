#pragma once

#include <cstdint>
#include <vector>

#include "loading/PinInfo.h"

// The values the stress check gives one pin: some it takes, some outside
// them, as a host may hold either (the user's value, an older version's).
struct ValueChoices {
    std::vector<std::int32_t> inside;   // values the pin takes
    std::vector<std::int32_t> outside;  // values it does not take, or odd ones it does
};

// A list pin's items and words beside them; a boolean's 0 and 1 and other
// words; a float pin's ordinary numbers and every special class of float
// (-0, subnormals, NaNs, infinities, the extremes); an integer pin's small
// numbers and extremes.
ValueChoices choicesFor(const PinInfo& pin);
