#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "validation/ValidationCheck.h"
#include "validation/ValidationReport.h"
#include "validation/ValidationRun.h"

// How a validation goes.
struct ValidationOptions {
    std::vector<const ValidationCheck*> checks;  // which checks run, in this order
    std::chrono::seconds timeout{5};             // how long one check may take in its child
    std::uint64_t seed = 0;                      // a seeded check's first seed
    int repeat = 1;                              // runs of a seeded check, on seed, seed + 1, ...
    bool splitThreads = false;    // the stress check's DSP and GUI sides on threads of their own
    bool inProcess = false;       // run checks here, one after the other: for a debugger
    bool echoEveryWrite = false;  // the host reports back every write, changed or not
    bool notifyAtStart = false;   // the host tells a new GUI instance of every pin
    std::vector<std::string> reservedVendors;  // vendors whose prefix the plug-in may not take
};

// Validates the plug-ins in turn, telling `report` as it goes, and returns
// what each gave. A file that cannot be loaded as a plug-in is a run with
// its load error, unless it is the only one (`alone`): then the BadInput
// that says why leaves this function. Prints nothing itself.
std::vector<PluginRun> validatePlugins(const std::vector<std::string>& paths,
                                       const ValidationOptions& options, bool alone,
                                       ValidationReport& report);
