// Threshold: "Reached" is 1 while "Level" has reached "Threshold", both
// chosen from 0 to 10.
#include <array>

#include "ModuleDefinition.h"
#include "ThresholdPins.h"

namespace {

constexpr std::array<PinRow, 3> kPins{{
    {"Level", PinDirection::In, PinDatatype::Enum16, threshold::kLevelList, PinFlags::GuiSide},
    {"Threshold", PinDirection::In, PinDatatype::Enum16, threshold::kThresholdList,
     PinFlags::GuiSide},
    {"Reached", PinDirection::Out, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
}};
static_assert(
    pinIndicesMatch<kPins, threshold::kLevel, threshold::kThreshold, threshold::kReached>());

constexpr ModuleDefinition kThreshold{
    "QK Threshold",
    "QK Threshold 1.0",
    "Set a bool when a level reaches a threshold\n"
    "version 1.0\n"
    "by Quennick\n"
    "\n"
    "https://quennick.example/",
    kPins,
};

}  // namespace

const ModuleDefinition& moduleDefinition() {
    return kThreshold;
}
