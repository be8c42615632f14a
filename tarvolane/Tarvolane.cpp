// Tarvolane: a list "Mode" (OFF, ON) drives the boolean "Out", with a
// boolean "Invert".
#include <qk/ModuleDefinition.h>

#include "OnOffConversion.h"

namespace {

// The converter's pins, "Mode" as the list, "Out" as a boolean.
constexpr auto kPins = onoff::pinTable(onoff::kListForm, onoff::kBooleanForm);

constexpr qk::ModuleDefinition kTarvolane{
    "QK Tarvolane",
    "QK Tarvolane 1.0",
    "Convert a list with the labels ON or OFF to a single bool\n"
    "version 1.0\n"
    "by Quennick\n"
    "\n"
    "https://quennick.example/",
    kPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kTarvolane;
}
