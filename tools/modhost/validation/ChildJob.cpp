#include <map>
#include <stdexcept>
#include <string>

#include "validation/ChildProcess.h"

namespace {

// Filled by registrations before main; read-only afterwards.
std::map<std::string, ChildJobFunction>& jobFunctions() {
    static std::map<std::string, ChildJobFunction> functions;
    return functions;
}

}  // namespace

ChildJobRegistration::ChildJobRegistration(const char* kind, ChildJobFunction function) {
    jobFunctions()[kind] = function;
}

void runChildJob(const std::string& kind, const Plugin& plugin, const std::string& input,
                 int reportFd) {
    const auto found = jobFunctions().find(kind);
    if (found == jobFunctions().end()) throw std::runtime_error("no child job '" + kind + "'");
    found->second(plugin, input, reportFd);
}
