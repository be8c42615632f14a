#pragma once

#include <ostream>
#include <span>
#include <string_view>

// One plug-in of the build's registry: every plug-in qk_add_plugin builds,
// so that the tests and the fuzzer run on each without naming it.
struct RegisteredPlugin {
    std::string_view name;    // its file is <name>.so (<name>.dll on Windows)
    bool shipped;             // the install ships it
    std::string_view traits;  // words, one space apart, naming behaviours it has

    // Whether `trait` is one of the plug-in's traits, e.g. "onoff-converter".
    constexpr bool has(std::string_view trait) const {
        for (std::string_view rest = traits; !rest.empty();) {
            const std::size_t space = rest.find(' ');
            if (rest.substr(0, space) == trait) return true;
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
        }
        return false;
    }
};

// A test parametrised over plug-ins shows each by its name.
inline void PrintTo(const RegisteredPlugin& plugin, std::ostream* out) {
    *out << plugin.name;
}

// The registered plug-ins in registration order; written by the build.
std::span<const RegisteredPlugin> registeredPlugins();
