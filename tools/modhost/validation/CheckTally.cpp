/*
 * Counts one plug-in run's checks by status and turns the counts into a verdict for that run, then
 * for several runs together. The constructor first sets every status in kCheckStatuses to zero, so
 * a status no check ended with counts 0 instead of throwing from at().
 */
#include "validation/CheckTally.h"

CheckTally::CheckTally(const PluginRun& run, bool strict) : strict_(strict) {
    for (const CheckStatus status : kCheckStatuses) counts_[status] = 0;
    for (const CheckRun& check : run.checks) ++counts_[check.result.status];
}

CheckStatus CheckTally::overall() const {
    // A crash weighs the same as a failure: counts {Passed 5, Crashed 1} give Failed.
    if (count(CheckStatus::Failed) > 0 || count(CheckStatus::Crashed) > 0) {
        return CheckStatus::Failed;
    }
    if (count(CheckStatus::Warning) > 0) {
        return strict_ ? CheckStatus::Failed : CheckStatus::Warning;
    }
    return CheckStatus::Passed;
}

const char* countName(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed:
            return "passed";
        case CheckStatus::Warning:
            return "warned";
        case CheckStatus::Failed:
            return "failed";
        case CheckStatus::Crashed:
            return "crashed";
        case CheckStatus::Skipped:
            break;
    }
    // Skipped breaks out of the switch and lands here, as does any value outside the cases.
    return "skipped";
}

bool isNotable(CheckStatus status) {
    return status != CheckStatus::Passed && status != CheckStatus::Skipped;
}

const char* overallResult(const std::vector<PluginRun>& runs, bool strict) {
    bool failed = false;
    bool warned = false;
    for (const PluginRun& run : runs) {
        // A load error wins at once, even over a failure met earlier in the list.
        if (run.loadError) return "ERROR";
        const CheckStatus overall = CheckTally(run, strict).overall();
        failed = failed || overall == CheckStatus::Failed;
        warned = warned || overall == CheckStatus::Warning;
    }
    // An empty list of runs gives "PASSED".
    return failed ? "FAILED" : warned ? "WARNING" : "PASSED";
}
