#include "validation/FreshRuns.h"

#include <map>
#include <stdexcept>

namespace {

// Filled by registrations before main; read-only afterwards.
std::map<std::string, FreshJobFunction>& freshJobs() {
    static std::map<std::string, FreshJobFunction> functions;
    return functions;
}

}  // namespace

FreshJobRegistration::FreshJobRegistration(const char* kind, FreshJobFunction function) {
    freshJobs()[kind] = function;
}

FreshJobFunction freshJobNamed(const std::string& kind) {
    const auto found = freshJobs().find(kind);
    if (found == freshJobs().end()) throw std::runtime_error("no fresh job '" + kind + "'");
    return found->second;
}
