// Test plug-ins with a memory fault each: one pin "In", a boolean the GUI
// side reads on every notice, and a GUI side that mishandles the heap (see
// LeaksPerNotice.h, GrowsPerNotice.h, CrashesOnFailedAllocation.h). modhost's tests validate them,
// the DLLs through the loader.
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <qk/ModuleDefinition.h>

#include "CrashesOnFailedAllocation.h"
#include "GrowsPerNotice.h"
#include "LeaksPerNotice.h"

using namespace qk;

namespace {

constexpr std::int32_t kInPin = 0;
constexpr std::size_t kLeakedBytes = 48;

// The latest block each fault took, kept where the compiler must assume it
// is read: an allocation nothing reads may be left out altogether.
void* volatile latestBlock = nullptr;

std::vector<std::int32_t>& history() {
    static std::vector<std::int32_t> values;
    return values;
}

}  // namespace

void LeaksPerNotice::onGuiPinChanged(GuiPin&) {
    latestBlock = new (std::nothrow) std::byte[kLeakedBytes];
    accessPin(kInPin).readInt();
}

void GrowsPerNotice::onGuiPinChanged(GuiPin&) {
    const std::int32_t value = accessPin(kInPin).readInt();
#if __cpp_exceptions
    try {
        history().push_back(value);
    } catch (const std::bad_alloc&) {
    }
#else
    history().push_back(value);
#endif
}

void CrashesOnFailedAllocation::onGuiPinChanged(GuiPin&) {
    latestBlock = new (std::nothrow) std::int32_t[4];
    auto* scratch = static_cast<std::int32_t*>(latestBlock);
    scratch[0] = accessPin(kInPin).readInt();
    delete[] scratch;
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 1> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kMemoryFault{"QK memory fault", "QK memory fault 1.0",
                                                   "A plug-in with a memory fault", kPins};
    return kMemoryFault;
}
