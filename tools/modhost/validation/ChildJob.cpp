/*
 * Keeps job functions by kind in JobRegistry and, in a child, calls the one a kind names.
 */
#include "validation/ChildProcess.h"
#include "validation/JobRegistry.h"

ChildJobRegistration::ChildJobRegistration(const char* kind, ChildJobFunction function) {
    JobRegistry<ChildJobFunction>::add(kind, function);
}

void runChildJob(const std::string& kind, const Plugin& plugin, const std::string& input,
                 int reportFd) {
    JobRegistry<ChildJobFunction>::find(kind)(plugin, input, reportFd);
}
