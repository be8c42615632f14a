// Tarvolane: a list "Mode" (OFF, ON) drives the boolean "Out", with a
// boolean "Invert".
#include <qk/ModuleDefinition.h>
#include <qk/ModuleText.h>

#include "OnOffConversion.h"
#include "PluginVersion.h"

namespace {

// The converter's pins, "Mode" as the list, "Out" as a boolean.
constexpr auto kPins = onoff::pinTable(onoff::kListForm, onoff::kBooleanForm);

constexpr auto kTarvolaneAbout = qk::aboutText(
    "Convert a list with the labels ON or OFF to a single bool", "version " + qk::plugin::kVersion,
    "by Quennick", "", "https://quennick.example/");

constexpr qk::ModuleDefinition kTarvolane{
    qk::plugin::kDisplayName,
    "QK Tarvolane 1.0",
    kTarvolaneAbout,
    kPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kTarvolane;
}
