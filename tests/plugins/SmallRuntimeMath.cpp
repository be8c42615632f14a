// The C library's math and the kit's text writer in a small-runtime plug-in
// (SmallRuntimeMath.h): "In", a float input, and "Rounded" and "Sine",
// integer outputs the GUI side writes.
#include "SmallRuntimeMath.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <qk/ModuleDefinition.h>
#include <qk/TextWriter.h>

using namespace qk;

namespace {

constexpr std::int32_t kInPin = 0;
constexpr std::int32_t kRoundedPin = 1;
constexpr std::int32_t kSinePin = 2;
constexpr double kHundredths = 100.0;
constexpr int kSineDecimals = 3;

}  // namespace

void SmallRuntimeMath::onGuiPinChanged(GuiPin& pin) {
    if (pin.index() != kInPin) return;
    const double in = pin.readFloat();
    accessPin(kRoundedPin)
        .writeInt(static_cast<std::int32_t>(std::lround(std::sqrt(std::fabs(in)) * kHundredths)));
    char text[32];
    TextWriter writer(text);
    writer.text("sin ").fixed(std::sin(in), kSineDecimals);
    accessPin(kSinePin).writeInt(static_cast<std::int32_t>(writer.length()));
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 3> kPins{{
        {"In", PinDirection::In, PinDatatype::Float32, nullptr, PinFlags::GuiSide},
        {"Rounded", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
        {"Sine", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kSmallRuntimeMath{
        "QK small runtime math", "QK small runtime math 1.0",
        "A plug-in that rounds, takes roots and formats", kPins};
    return kSmallRuntimeMath;
}
