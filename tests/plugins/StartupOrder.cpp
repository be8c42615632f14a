// The start-up's order under test (StartupOrder.h): the journal, the GUI
// side that hands it to the host, and the first file's two static objects.
#include "StartupOrder.h"

#include <array>

#include <qk/ModuleDefinition.h>

using namespace qk;

namespace {

// Both constant-initialized: ready before any constructor of either file
// runs, whichever the start-up runs first, and never written by it.
constinit StartupJournal journal{};
constinit StartupJournal* hostJournal = nullptr;

void copyToHost() {
    if (hostJournal != nullptr) *hostJournal = journal;
}

RecordedStatic first(1);
RecordedStatic second(2);

}  // namespace

void recordStartupEntry(std::int32_t entry) {
    if (journal.count < StartupJournal::kCapacity) journal.entries[journal.count] = entry;
    ++journal.count;
    copyToHost();
}

void StartupOrder::onGuiOpcode8(void* pointer) {
    hostJournal = static_cast<StartupJournal*>(pointer);
    copyToHost();
}

const ModuleDefinition& qk::moduleDefinition() {
    static constexpr std::array<PinRow, 1> kPins{{
        {"In", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
    }};
    static constexpr ModuleDefinition kStartupOrder{
        "QK startup order", "QK startup order 1.0",
        "A plug-in whose static objects record when they are constructed and destroyed", kPins};
    return kStartupOrder;
}
