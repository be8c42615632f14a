/*
 * Checks the pin table a module describes through DSP opcode DescribePin. checkPinTable creates
 * one DSP instance and reads the table through readPinTable. For each pin it checks the fields
 * with expectWellFormed, then asks for the pin a second time to see that the answer is 1 and the
 * description unchanged. When the table ends, indexes past it and negative ones are probed with
 * expectNoPin, which fills the record with kPattern beforehand so that any byte the module writes
 * shows. Faults the session recorded are added last.
 */
#include <climits>
#include <cstring>
#include <string>

#include <qk/binary/DspOpcode.h>
#include <qk/binary/PinDescription.h>

#include "session/PinTable.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"
#include "validation/checks/PaddedDescription.h"

using namespace qk;

namespace {

void expectWellFormed(Findings& findings, const PinInfo& pin, bool isLast) {
    const std::string label = pinLabel(pin);
    findings.expect(
        directionName(pin.direction).has_value(),
        label + " has direction " + std::to_string(pin.direction) + ", neither In (0) nor Out (1)");
    // Valid codes are taken as 0 through PinDatatype::Int32, which this range treats as the
    // highest code.
    findings.expect(
        pin.datatype >= 0 && pin.datatype <= static_cast<std::int32_t>(PinDatatype::Int32),
        label + " has datatype " + std::to_string(pin.datatype) + ", which is no datatype code");
    findings.expect(!pin.isList() || pin.listText.has_value(),
                    label + " is a list pin without a list text");
    findings.expect(!hasFlag(pin.flags, PinFlags::AlsoDsp) || hasFlag(pin.flags, PinFlags::GuiSide),
                    label + " has AlsoDsp without GuiSide");
    findings.expect(!hasFlag(pin.flags, PinFlags::RepeatLast) || isLast,
                    label + " has RepeatLast but is not the last pin");
    // This case passes the expectation above but still warns: the flag is on the last pin, where
    // it is allowed, yet on a GuiSide pin without AlsoDsp it has nothing to repeat.
    if (isLast && hasFlag(pin.flags, PinFlags::RepeatLast) &&
        hasFlag(pin.flags, PinFlags::GuiSide) && !hasFlag(pin.flags, PinFlags::AlsoDsp)) {
        findings.warn(label +
                      " has RepeatLast, which repeats no pin: it is a GuiSide pin without "
                      "AlsoDsp");
    }
    if (!pin.isList() && pin.listText) {
        findings.warn(label + " has the list text \"" + *pin.listText +
                      "\", but only a list pin reads one");
    }
}

// DSP opcode 6 for an index the module has no pin for: 0, and the host's record as it was.
void expectNoPin(Findings& findings, HostSession& session, DspInstanceRecord* dsp,
                 std::int32_t index) {
    PinDescription description;
    // Any byte the call writes breaks the pattern, and holdsPattern then finds it anywhere in the
    // record.
    std::memset(&description, kPattern, sizeof description);
    const ResultWord answer = session.sendDsp(
        dsp, static_cast<std::int32_t>(DspOpcode::DescribePin), index, 0, &description);
    const std::string what = "DSP opcode 6 for index " + std::to_string(index);
    findings.expect(answer == 0, what + ", past the pins, answered " + std::to_string(answer));
    findings.expect(holdsPattern(&description, sizeof description),
                    what + " wrote into the record");
}

}  // namespace

namespace {

CheckResult checkPinTable(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    DspInstanceRecord* dsp = session.createDsp();
    if (dsp == nullptr) return {CheckStatus::Failed, {answeredNull(kDspCode)}};
    const PinTable table = readPinTable(session, dsp);
    findings.expect(!table.endless, "DSP opcode 6 describes a pin for every index up to " +
                                        std::to_string(kMaxPins));
    const auto count = static_cast<std::int32_t>(table.pins.size());
    for (const PinInfo& pin : table.pins) {
        // The last pin is the one whose index is one below the count, so RepeatLast is judged by
        // index, not by position in the vector.
        expectWellFormed(findings, pin, pin.index == count - 1);
        // Each pin gets a zeroed record, so the comparison sees only what this call wrote.
        PinDescription again{};
        const ResultWord answer = session.sendDsp(
            dsp, static_cast<std::int32_t>(DspOpcode::DescribePin), pin.index, 0, &again);
        findings.expect(answer == 1, "DSP opcode 6 for " + pinLabel(pin) + " answered " +
                                         std::to_string(answer) + ", not 1");
        findings.expect(pin.describesSamePin(pinFromDescription(pin.index, again)),
                        pinLabel(pin) + " is described differently when asked again");
    }
    // An endless table answers for every index up to kMaxPins, so probing past its end would only
    // repeat that failure.
    if (!table.endless) {
        // For three pins this asks for 3, 4, -1 and INT_MIN.
        for (const std::int32_t index : {count, count + 1, -1, INT_MIN}) {
            expectNoPin(findings, session, dsp, index);
        }
    }
    findings.addAll(session.faults());
    return findings.result();
}

}  // namespace

const CheckRegistration kPinTableCheck{
    {.name = "pin-table",
     .description =
         "DSP opcode 6 describes well-formed pins: directions, datatypes, flags; 0 past the last",
     .runOrder = 100,
     .needs = NeededExports::MakeModule,
     .run = checkPinTable,
     .failureMeans =
         "The pins DSP opcode 6 describes are not well formed: a direction or datatype code that "
         "does not exist, a list pin without a list text (or a list text on a pin that reads none: "
         "a WARNING), AlsoDsp without GuiSide, RepeatLast on a pin that is not the last, a pin "
         "described differently when asked again, or a table without an end.",
     .fix = "Fix the row of your pin table (qk::PinRow) that the message names: an Enum16 pin gets "
            "a list text, every other pin nullptr; AlsoDsp goes only with GuiSide."}};
