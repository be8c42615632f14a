/*
 * Runs settings.instances pairs of DSP and GUI instances at once in one HostSession and checks
 * that no two of them share a record pointer or an object word. It then sets up and opens every
 * DSP side, sends every GUI side a notice for each pin, and closes them all. Record and object
 * pointers go into sets, so any pointer held by two instances collapses and leaves the set smaller
 * than twice the instance count. Each wrong answer becomes a finding, and the faults the session
 * recorded are added at the end.
 */
#include <set>
#include <vector>

#include <qk/binary/DspOpcode.h>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

CheckResult checkLifecycle(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    HostSession session(plugin, settings.echo);
    // The pin table goes into the session here so that session.pins() has pins to notify in the
    // GUI loop.
    session.setPins(pinTableOf(session).pins);
    std::vector<DspInstanceRecord*> dsps;
    std::vector<GuiInstanceRecord*> guis;
    std::set<const void*> records;
    std::set<const void*> objects;
    for (int i = 0; i < settings.instances; ++i) {
        DspInstanceRecord* dsp = session.createDsp();
        GuiInstanceRecord* gui = session.createGui();
        // The check stops at the first null answer and reports the index of the instance that
        // failed.
        if (dsp == nullptr || gui == nullptr) {
            findings.fail("makeModule answered null for instance " + std::to_string(i));
            return findings.result();
        }
        dsps.push_back(dsp);
        guis.push_back(gui);
        // Both pointers go into one set, so a DSP record equal to any GUI record also counts as
        // shared.
        records.insert({dsp, gui});
        objects.insert({dsp->object, gui->object});
    }
    // With 3 instances each set must hold 6 distinct pointers; any sharing leaves 5 or fewer.
    const auto expected = static_cast<std::size_t>(2 * settings.instances);
    findings.expect(records.size() == expected, "instances share records");
    findings.expect(objects.size() == expected, "instances share object words");
    for (DspInstanceRecord* dsp : dsps) {
        // Sample rate and block size are sent before Open, so every instance opens with the same
        // known setup.
        session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::SetSampleRate), 0, 0, nullptr,
                        48000.0f);
        session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::SetBlockSize), 0, 256);
        const ResultWord answer = session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::Open));
        findings.expect(answer == 0,
                        "DSP opcode 0 (open) answered " + std::to_string(answer) + ", not 0");
    }
    for (GuiInstanceRecord* gui : guis) {
        // Every GUI instance gets a notice for every pin in the session's table.
        for (const PinInfo& pin : session.pins()) session.notify(gui, pin.index);
    }
    // GUI instances close newest first, DSP instances oldest first: no order is assumed.
    for (auto gui = guis.rbegin(); gui != guis.rend(); ++gui) {
        // Each close must answer 1; a wrong answer is recorded and the loop carries on.
        findings.expect(session.close(*gui) == 1, "GUI opcode 1 (close) did not answer 1");
    }
    for (DspInstanceRecord* dsp : dsps) {
        findings.expect(session.close(dsp) == 1, "DSP opcode 1 (close) did not answer 1");
    }
    findings.addAll(session.faults());
    return findings.result();
}

}  // namespace

const CheckRegistration kLifecycleCheck{
    {.name = "lifecycle",
     .description = "many instances of both sides open, take a notice for every pin and close, "
                    "calling the host correctly",
     .runOrder = 140,
     .needs = NeededExports::MakeModule,
     .run = checkLifecycle,
     .failureMeans =
         "Many instances of both sides, opened, given a notice for every pin and closed, did not "
         "behave: an open or close answered wrongly, two instances shared a record or object, or "
         "the module called the host with a record or pin that is not its own.",
     .fix = "Keep each instance's state in members of its own class: a static or global variable "
            "is shared by every instance of the library. Release in onClose or the destructor what "
            "the instance holds, and keep no pointer to another instance."}};
