#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "validation/ValidationCheck.h"

// One run of one check on one plug-in, as the reports show it.
struct CheckRun {
    const ValidationCheck* check;
    std::optional<std::uint64_t> seed;  // a seeded check's seed, when it ran more than once
    CheckResult result;
    std::chrono::milliseconds elapsed{0};

    // The check's name, with the seed when one check ran with several:
    // "stress", "stress (seed 17)".
    std::string name() const;
};

// What validating one plug-in gave.
struct PluginRun {
    std::string path;
    std::optional<std::string> loadError;  // why the file could not be loaded as a plug-in
    std::vector<CheckRun> checks;
};
