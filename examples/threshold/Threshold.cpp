// Threshold: "Reached" is 1 while "Level" has reached "Threshold", both
// chosen from 0 to 10.
#include <qk/ModuleDefinition.h>
#include <qk/ModuleText.h>

#include "PluginVersion.h"
#include "ThresholdPins.h"

namespace {

constexpr auto kThresholdAbout =
    qk::aboutText("Set a bool when a level reaches a threshold", "version " + qk::plugin::kVersion,
                  "by Quennick", "", "https://quennick.example/");

constexpr qk::ModuleDefinition kThreshold{
    qk::plugin::kDisplayName,
    "QK Threshold 1.0",
    kThresholdAbout,
    threshold::kPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kThreshold;
}
