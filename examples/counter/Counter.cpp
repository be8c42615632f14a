// Counter: counts the rises of "Trigger", "Step" at a time, from 0 up to
// "Limit", and shows the count on "Count". Its strings and its pin table
// (CounterPins.h).
#include <qk/ModuleDefinition.h>
#include <qk/ModuleText.h>

#include "CounterPins.h"
#include "PluginVersion.h"

namespace {

// The about text, a line each; the version is project()'s (CMakeLists.txt).
constexpr auto kCounterAbout = qk::aboutText(
    "Count the rises of a trigger, a step at a time, up to a limit",
    "version " + qk::plugin::kVersion, "by Quennick", "", "https://quennick.example/");

constexpr qk::ModuleDefinition kCounter{
    qk::plugin::kDisplayName,  // qk_add_plugin's DISPLAY_NAME
    // How the host finds the module in saved patches: it stays when the
    // version changes.
    "QK Counter 1.0",
    kCounterAbout,
    kCounterPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kCounter;
}
