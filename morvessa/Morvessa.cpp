// Morvessa: a boolean "Mode" drives the list "Out" (OFF, ON), with a boolean
// "Invert". Tarvolane's pins with the datatypes of "Mode" and "Out" swapped.
#include <qk/ModuleDefinition.h>
#include <qk/ModuleText.h>

#include "OnOffConversion.h"
#include "PluginVersion.h"

namespace {

// The converter's pins, "Mode" as a boolean, "Out" as the list.
constexpr auto kPins = onoff::pinTable(onoff::kBooleanForm, onoff::kListForm);

constexpr auto kMorvessaAbout = qk::aboutText("Convert bool to list with the labels ON or OFF",
                                              "version " + qk::plugin::kVersion, "by Quennick", "",
                                              "https://quennick.example/");

constexpr qk::ModuleDefinition kMorvessa{
    qk::plugin::kDisplayName,
    "QK Morvessa 1.0",
    kMorvessaAbout,
    kPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kMorvessa;
}
