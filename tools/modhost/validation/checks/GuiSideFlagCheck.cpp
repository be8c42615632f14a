#include <set>
#include <string>

#include <qk/binary/HostCallback.h>
#include <qk/binary/PinDescription.h>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

// The GUI host opcodes that read a pin, and those that write one.
bool readsPin(std::int32_t opcode) {
    return opcode == toWord(GuiHostOpcode::ReadValue) ||
           opcode == toWord(GuiHostOpcode::ReadText) ||
           opcode == toWord(GuiHostOpcode::ReadWideText);
}

bool writesPin(std::int32_t opcode) {
    return opcode == toWord(GuiHostOpcode::WriteValue) ||
           opcode == toWord(GuiHostOpcode::WriteText);
}

std::string accessWords(bool read, bool written) {
    if (read && written) return "reads and writes";
    return read ? "reads" : "writes";
}

}  // namespace

// What the host sees of a pin's use is the GUI side's requests; the DSP
// side reaches its pins' values without asking. So a pin that the GUI side
// uses without GuiSide is worth a warning, while the opposite (a GuiSide pin
// that the DSP side needs) cannot be seen from here.
namespace {

CheckResult checkGuiSideFlags(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    HostSession session(plugin, settings.echo);
    GuiInstanceRecord* gui = guiWithPinTable(session);
    if (gui == nullptr) return {CheckStatus::Failed, {answeredNull(kGuiCode)}};
    session.clearRequests();
    for (const PinInfo& pin : session.pins()) {
        for (const std::int32_t word : valuesToTry(pin)) session.setPin(gui, pin.index, word);
    }
    std::set<std::int32_t> read;
    std::set<std::int32_t> written;
    for (const HostRequest& request : session.requests()) {
        if (request.side != Side::Gui) continue;
        if (readsPin(request.opcode)) read.insert(request.index);
        if (writesPin(request.opcode)) written.insert(request.index);
    }
    for (const PinInfo& pin : session.pins()) {
        const bool isRead = read.count(pin.index) != 0;
        const bool isWritten = written.count(pin.index) != 0;
        if ((!isRead && !isWritten) || hasFlag(pin.flags, PinFlags::GuiSide)) continue;
        findings.warn(pinLabel(pin) + " has no GuiSide flag, but the GUI side " +
                      accessWords(isRead, isWritten) +
                      " it: give it GuiSide, and AlsoDsp if the DSP side uses it too");
    }
    return findings.result();
}

}  // namespace

const CheckRegistration kGuiSideFlagsCheck{
    {.name = "gui-side-flags",
     .description = "every pin the GUI side reads or writes has the GuiSide flag (a warning)",
     .runOrder = 160,
     .needs = NeededExports::MakeModule,
     .run = checkGuiSideFlags,
     .failureMeans = "The GUI side reads or writes a pin whose row lacks the GuiSide flag: a host "
                     "holds values for the GUI only of GuiSide pins. A WARNING.",
     .fix = "Give the row qk::PinFlags::GuiSide, and AlsoDsp as well (GuiSide | AlsoDsp) if the "
            "DSP side uses the pin too."}};
