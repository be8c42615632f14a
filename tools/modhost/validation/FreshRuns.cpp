/*
 * Registers fresh job functions by kind in JobRegistry and looks one up by its kind.
 */
#include "validation/FreshRuns.h"

#include "validation/JobRegistry.h"

FreshJobRegistration::FreshJobRegistration(const char* kind, FreshJobFunction function) {
    JobRegistry<FreshJobFunction>::add(kind, function);
}

FreshJobFunction freshJobNamed(const std::string& kind) {
    return JobRegistry<FreshJobFunction>::find(kind);
}
