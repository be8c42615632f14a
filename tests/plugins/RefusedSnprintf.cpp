// A plug-in that formats with snprintf, which the small runtime refuses
// (mingw's reads the C runtime's locale data).
#include <array>
#include <cstdint>
#include <cstdio>

#include <qk/ModuleDefinition.h>

#include "RefusedImportGui.h"

using namespace qk;

void RefusedImportGui::onGuiPinChanged(GuiPin& pin) {
    if (pin.index() != 0) return;
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(pin.readFloat()));
    accessPin(1).writeInt(length);
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 2> kPins{{
        {"In", PinDirection::In, PinDatatype::Float32, nullptr, PinFlags::GuiSide},
        {"Length", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kRefusedSnprintf{
        "QK refused snprintf", "QK refused snprintf 1.0", "A plug-in that formats with snprintf",
        kPins};
    return kRefusedSnprintf;
}
