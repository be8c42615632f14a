#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <qk/binary/ModuleDescription.h>

#include "loading/PinInfo.h"
#include "session/HostSession.h"
#include "session/PinTable.h"

// What the checks share: creation codes, and how their reports name calls and pins.

inline constexpr std::int32_t kDspCode = static_cast<std::int32_t>(qk::InstanceType::Dsp);
inline constexpr std::int32_t kGuiCode = static_cast<std::int32_t>(qk::InstanceType::Gui);

// "makeModule(0, 2)".
std::string call(const char* function, std::int32_t first, std::int32_t second);

// "makeModule(0, 2) answered null": what a check reports when an instance of
// this creation code cannot be had.
std::string answeredNull(std::int32_t code);

// "pin 1 (Level)", or "pin 1" for a pin without a name or with an empty one.
std::string pinLabel(const PinInfo& pin);

// "48,000": a count with its thousands grouped, as reports give figures.
std::string groupedNumber(std::int64_t number);

// The pin table as a new DSP instance describes it; that instance is closed again.
PinTable pinTableOf(HostSession& session);

// Gives the session the pin table and creates a GUI instance; null when makeModule answers null.
qk::GuiInstanceRecord* guiWithPinTable(HostSession& session);

// The values a check gives a pin: a list's values (at most 16), else 1 and back to 0.
std::vector<std::int32_t> valuesToTry(const PinInfo& pin);
