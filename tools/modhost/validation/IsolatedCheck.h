#pragma once

#include <chrono>
#include <string>

#include "validation/ValidationCheck.h"

struct IsolatedResult {
    CheckResult result;
    std::chrono::milliseconds elapsed;
};

// Runs the check in a child process of its own (ChildProcess.h), so that a
// plug-in that crashes gives CRASHED and one that hangs gives FAILED after
// `timeout`, and neither ends the run. The child reports through a pipe;
// what the plug-in prints on standard output goes to standard error,
// keeping the report clean.
IsolatedResult runCheckIsolated(const ValidationCheck& check, const Plugin& plugin,
                                const CheckSettings& settings, std::chrono::milliseconds timeout);

// What the running check is doing, for the report should the plug-in crash
// or hang now: in a check's child process the parent adds the latest such
// line to CRASHED or to the timeout's FAILED ("while allocation 3 of
// makeModule(0, 2) fails"). Does nothing outside a child.
void reportProgress(const std::string& doing);

// Runs the check in this process, as the child does: an exception that
// leaves the plug-in fails the check. A crash or a hang is the caller's.
CheckResult runCheckCatching(const ValidationCheck& check, const Plugin& plugin,
                             const CheckSettings& settings);
