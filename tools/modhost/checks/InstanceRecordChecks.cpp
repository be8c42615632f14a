/*
 * Checks what creating module instances does. Quiet creation makes one instance of each side and
 * fails once for every host request logged while it was made. The DSP and GUI record checks share
 * checkRecord: it creates two instances on one session, runs the side's problems function over the
 * first record and the host value, requires distinct records and object words, then closes the
 * second instance.
 */
#include <string>

#include "CheckSupport.h"
#include "Checks.h"
#include "Findings.h"

using namespace qk;

namespace {

// Two instances of one side: the first record's words, then what tells
// the two apart, then close.
template <typename Record, typename Create, typename Problems>
CheckResult checkRecord(const Plugin& plugin, std::int32_t code, Create create, Problems problems) {
    Findings findings;
    HostSession session(plugin);
    // Both come from the same session, so the comparisons below are between instances that exist
    // together.
    Record* first = (session.*create)();
    Record* second = (session.*create)();
    // Either one null ends the check here, because the comparisons and the close need both
    // records.
    if (first == nullptr || second == nullptr) {
        findings.fail(answeredNull(code));
        return findings.result();
    }
    // Only used to word the close failure, e.g. "GUI opcode 1 (close) did not answer 1".
    const std::string side = code == kDspCode ? "DSP" : "GUI";
    findings.addAll(problems(*first, session.hostValue()));
    findings.expect(first != second, "two instances answered the same record");
    findings.expect(first->object != second->object, "two instances have the same object word");
    findings.expect(session.close(second) == 1, side + " opcode 1 (close) did not answer 1");
    return findings.result();
}

}  // namespace

CheckResult checkQuietCreation(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    for (const std::int32_t code : {kDspCode, kGuiCode}) {
        // Cleared before each side, so the DSP side's requests are not reported a second time
        // under the GUI code.
        session.clearRequests();
        session.make(0, code);
        for (const HostRequest& request : session.requests()) {
            const Side side = code == kDspCode ? Side::Dsp : Side::Gui;
            findings.fail(
                call("makeModule", 0, code) + " sent " + hostRequestText(side, request.opcode) +
                " with index " + std::to_string(request.index) + ", value " +
                std::to_string(request.value) + " before the host had the instance's record");
        }
    }
    return findings.result();
}

CheckResult checkDspRecord(const Plugin& plugin, const CheckSettings&) {
    return checkRecord<DspInstanceRecord>(plugin, kDspCode, &HostSession::createDsp,
                                          dspRecordProblems);
}

CheckResult checkGuiRecord(const Plugin& plugin, const CheckSettings&) {
    return checkRecord<GuiInstanceRecord>(plugin, kGuiCode, &HostSession::createGui,
                                          guiRecordProblems);
}
