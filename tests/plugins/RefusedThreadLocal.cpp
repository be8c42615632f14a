// A plug-in that counts notices per thread with thread_local, which the
// small runtime refuses (libgcc's emulated TLS takes a thread-local slot).
#include <array>
#include <cstdint>

#include <qk/ModuleDefinition.h>

#include "RefusedImportGui.h"

using namespace qk;

namespace {

thread_local std::int32_t noticesOnThisThread = 0;

}  // namespace

void RefusedImportGui::onGuiPinChanged(GuiPin& pin) {
    if (pin.index() != 0) return;
    accessPin(1).writeInt(++noticesOnThisThread);
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 2> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
        {"Count", PinDirection::Out, PinDatatype::Int32, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kRefusedThreadLocal{
        "QK refused thread local", "QK refused thread local 1.0",
        "A plug-in with thread-local data", kPins};
    return kRefusedThreadLocal;
}
