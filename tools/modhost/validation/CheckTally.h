#pragma once

#include <map>
#include <vector>

#include "validation/ValidationCheck.h"
#include "validation/ValidationRun.h"

// How many checks of one plug-in's run ended with each status, and what that
// makes of the run. The text and JSON reports of validate and its exit code
// all judge a run by it.
class CheckTally {
public:
    CheckTally(const PluginRun& run, bool strict);

    int count(CheckStatus status) const { return counts_.at(status); }
    // FAILED when a check failed or crashed, or warned under --strict;
    // WARNING when one warned; else PASSED. Only FAILED fails the run.
    CheckStatus overall() const;
    bool strict() const { return strict_; }

private:
    bool strict_;
    std::map<CheckStatus, int> counts_;
};

// The word a count of checks with this status goes by: "3 passed", "1 warned".
const char* countName(CheckStatus status);

// Whether a check's status is worth a reader's attention: it neither passed nor was skipped.
bool isNotable(CheckStatus status);

// What several plug-ins gave together, the worst of them: "ERROR" when one
// could not be loaded, else "FAILED", "WARNING" or "PASSED".
const char* overallResult(const std::vector<PluginRun>& runs, bool strict);
