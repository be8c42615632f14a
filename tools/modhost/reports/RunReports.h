#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "session/PinValueText.h"
#include "session/RunReport.h"

// A table: a header of pin names, then a row of values a step, the step's
// notices beside it and its trace under it; an expectation is one line. A
// column is as wide as its pin's name, labels and the values `settings` give
// it; a wider value the module writes widens it from that row on.
std::unique_ptr<RunReport> makeTextReport(std::ostream& out, const PinValues& values,
                                          std::size_t labelWidth,
                                          const std::vector<PinSetting>& settings);

// One JSON document: the plug-in, the module, the pins, and for each step
// the pins' values, the notices and writes it caused, and its faults.
std::unique_ptr<RunReport> makeJsonReport(std::ostream& out, const PinValues& values,
                                          const std::string& pluginPath);
