/*
 * Reads a DSP instance's pins one index at a time through the session and turns each answered
 * description into a PinInfo. readPinTable stops at the first 0 answer, or at kMaxPins.
 */
#include "session/PinTable.h"

#include <qk/binary/DspOpcode.h>

#include "loading/ModuleInfo.h"
#include "loading/PluginText.h"

using namespace qk;

PinTable readPinTable(HostSession& session, DspInstanceRecord* dsp) {
    PinTable table;
    for (std::int32_t index = 0;; ++index) {
        PinDescription description{};
        const ResultWord answer = session.sendDsp(
            dsp, static_cast<std::int32_t>(DspOpcode::DescribePin), index, 0, &description);
        if (answer == 0) break;
        // Checked after the answer, so a module with exactly kMaxPins pins, which answers 0 at
        // index kMaxPins, is not marked endless.
        if (index == kMaxPins) {
            table.endless = true;
            break;
        }
        table.pins.push_back(pinFromDescription(index, description));
    }
    return table;
}

PinInfo pinFromDescription(std::int32_t index, const PinDescription& description) {
    PinInfo pin;
    pin.index = index;
    pin.name = copyPluginText(description.name);
    pin.direction = description.direction;
    pin.datatype = description.datatype;
    pin.listText = copyPluginText(description.listText);
    pin.flags = description.flags;
    return pin;
}
