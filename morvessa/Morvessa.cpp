// Morvessa: a boolean "Mode" drives the list "Out" (OFF, ON), with a boolean
// "Invert". Tarvolane's pins with the datatypes of "Mode" and "Out" swapped.
#include <qk/ModuleDefinition.h>

#include "OnOffConversion.h"

namespace {

// The converter's pins, "Mode" as a boolean, "Out" as the list.
constexpr auto kPins = onoff::pinTable(onoff::kBooleanForm, onoff::kListForm);

constexpr qk::ModuleDefinition kMorvessa{
    "QK morvessa",
    "QK Morvessa 1.0",
    "Convert bool to list with the labels ON or OFF\n"
    "version 1.0\n"
    "by Quennick\n"
    "\n"
    "https://quennick.example/",
    kPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kMorvessa;
}
