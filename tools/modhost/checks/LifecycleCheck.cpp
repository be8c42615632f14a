/*
 * Runs settings.instances pairs of DSP and GUI instances through one lifecycle on a single
 * session. All pairs are created, and every record and object word must be distinct. Each DSP side
 * then gets a sample rate and block size and is opened, every GUI side is notified of every pin,
 * and all are closed. Faults the session logged are added last.
 */
#include <set>
#include <vector>

#include <qk/binary/DspOpcode.h>

#include "CheckSupport.h"
#include "Checks.h"
#include "Findings.h"

using namespace qk;

CheckResult checkLifecycle(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    HostSession session(plugin, settings.echo);
    // Installs the pin table before any instance exists, so session.pins() has pins to notify in
    // the GUI loop below.
    session.setPins(pinTableOf(session).pins);
    std::vector<DspInstanceRecord*> dsps;
    std::vector<GuiInstanceRecord*> guis;
    std::set<const void*> records;
    std::set<const void*> objects;
    for (int i = 0; i < settings.instances; ++i) {
        DspInstanceRecord* dsp = session.createDsp();
        GuiInstanceRecord* gui = session.createGui();
        // Any null pair ends the check at once. Nothing created so far is closed.
        if (dsp == nullptr || gui == nullptr) {
            findings.fail("makeModule answered null for instance " + std::to_string(i));
            return findings.result();
        }
        dsps.push_back(dsp);
        guis.push_back(gui);
        // Sets collapse repeats, so any shared record or object word leaves the size below two per
        // instance; e.g. 3 instances expect 6, and one shared word gives 5.
        records.insert({dsp, gui});
        objects.insert({dsp->object, gui->object});
    }
    const auto expected = static_cast<std::size_t>(2 * settings.instances);
    findings.expect(records.size() == expected, "instances share records");
    findings.expect(objects.size() == expected, "instances share object words");
    for (DspInstanceRecord* dsp : dsps) {
        session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::SetSampleRate), 0, 0, nullptr,
                        48000.0f);
        session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::SetBlockSize), 0, 256);
        // Sample rate 48000 and block size 256 are sent first, unchecked; only open's answer must
        // be 0.
        const ResultWord answer = session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::Open));
        findings.expect(answer == 0,
                        "DSP opcode 0 (open) answered " + std::to_string(answer) + ", not 0");
    }
    for (GuiInstanceRecord* gui : guis) {
        for (const PinInfo& pin : session.pins()) session.notify(gui, pin.index);
    }
    // GUI instances close newest first, DSP instances oldest first: no order is assumed.
    for (auto gui = guis.rbegin(); gui != guis.rend(); ++gui) {
        findings.expect(session.close(*gui) == 1, "GUI opcode 1 (close) did not answer 1");
    }
    for (DspInstanceRecord* dsp : dsps) {
        findings.expect(session.close(dsp) == 1, "DSP opcode 1 (close) did not answer 1");
    }
    findings.addAll(session.faults());
    return findings.result();
}
