#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "loading/Plugin.h"
#include "validation/ChildProcess.h"

// Runs of the plug-in that must each start from the library's state as it
// was loaded, untouched by any other run: a check compares what instances
// do among others with what they do alone, and a static of the plug-in
// keeps what an earlier run left in it.
//
// A fresh job is a function from the plug-in and an input text to an
// output text, registered under a kind. On Linux each run is a child
// forked from the check's process (whose library state no plug-in code has
// changed since it was loaded), many at once; modhost.exe starts one child
// (`modhost.exe child-job fresh-batch PLUGIN`) that loads the DLL afresh
// for each run, Windows' loader mapping it anew once the previous load is
// freed, so that a batch of runs costs one process start.

using FreshJobFunction = std::string (*)(const Plugin& plugin, const std::string& input);

// Makes a fresh job known under `kind`, from a declaration at namespace
// scope in the function's own file.
class FreshJobRegistration {
public:
    FreshJobRegistration(const char* kind, FreshJobFunction function);
};

// The function registered under `kind`; throws std::runtime_error for none.
FreshJobFunction freshJobNamed(const std::string& kind);

// One run's end: its output, or why there is none.
struct FreshRun {
    bool finished = false;
    bool crashed = false;  // a signal, or an exception nothing handled, ended it
    std::string output;
    std::string why;  // "ended by signal 11 (Segmentation fault)", "did not finish within 30 s"
};

// Runs each job from a fresh library state; the answers in the jobs' order.
// A run that takes longer than `timeLimit` is ended.
std::vector<FreshRun> runFresh(const Plugin& plugin, const std::vector<ChildJob>& jobs,
                               std::chrono::milliseconds timeLimit);

// The kind of modhost.exe's child of a batch, which loads no plug-in before its job.
inline constexpr const char* kFreshBatchKind = "fresh-batch";

// modhost.exe's child of a batch: runs each job of `input` (as runFresh
// writes it) on the DLL at `pluginPath` loaded afresh for it, and writes
// each output to `reportFd` as a field as soon as it has it.
void runFreshBatch(const std::string& pluginPath, const std::string& input, int reportFd);
