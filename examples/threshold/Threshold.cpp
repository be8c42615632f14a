// Threshold: "Reached" is 1 while "Level" has reached "Threshold", both
// chosen from 0 to 10.
#include <qk/ModuleDefinition.h>

#include "ThresholdPins.h"

namespace {

constexpr qk::ModuleDefinition kThreshold{
    "QK Threshold",
    "QK Threshold 1.0",
    "Set a bool when a level reaches a threshold\n"
    "version 1.0\n"
    "by Quennick\n"
    "\n"
    "https://quennick.example/",
    threshold::kPins,
};

}  // namespace

const qk::ModuleDefinition& qk::moduleDefinition() {
    return kThreshold;
}
