#pragma once

#include <map>
#include <stdexcept>
#include <string>

// The functions a child process may be asked to run, by kind: filled by
// registrations at namespace scope before main, read-only afterwards. One
// registry for each type of job function (ChildProcess.h, FreshRuns.h).
template <typename Function>
class JobRegistry {
public:
    static void add(const char* kind, Function function) { functions()[kind] = function; }

    // The function registered under `kind`; throws std::runtime_error for none.
    static Function find(const std::string& kind) {
        const auto found = functions().find(kind);
        if (found == functions().end()) throw std::runtime_error("no job '" + kind + "'");
        return found->second;
    }

private:
    static std::map<std::string, Function>& functions() {
        static std::map<std::string, Function> registered;
        return registered;
    }
};
