/*
 * Sends each side's instance opcodes past its last one, requiring the answer 0 and no host
 * requests. The DSP side also gets events of types it does not handle, which must send nothing.
 * The request log is cleared before the first opcode and after every report, so each opcode's or
 * event's requests are charged to it alone.
 */
#include <climits>
#include <string>
#include <vector>

#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiOpcode.h>

#include "CheckSupport.h"
#include "Checks.h"
#include "Findings.h"

using namespace qk;

namespace {

// Opcodes past the last one of each side, negative ones included.
std::vector<std::int32_t> opcodesBeyond(std::uint32_t lastOpcode) {
    // The +1 is taken in unsigned arithmetic before the cast; e.g. a last opcode of 12 gives 13
    // and 14, followed by the fixed values and the two negatives.
    const auto next = static_cast<std::int32_t>(lastOpcode + 1);
    return {next, next + 1, 100, 255, INT_MAX, -1, INT_MIN};
}

// Requests the instance sent since the log was cleared, as report lines.
void expectNoRequests(Findings& findings, HostSession& session, const std::string& cause) {
    for (const HostRequest& request : session.requests()) {
        findings.fail(cause + " sent " + hostRequestText(request.side, request.opcode));
    }
    // Clearing after reporting leaves the next call's report holding only what that call sent.
    session.clearRequests();
}

// Every opcode past the side's last answers 0 and makes the instance send nothing.
template <typename Send>
void expectOpcodesBeyondIgnored(Findings& findings, HostSession& session, const std::string& side,
                                std::uint32_t lastOpcode, Send send) {
    // Requests sent while the instance was created are dropped, so they are not charged to the
    // first opcode.
    session.clearRequests();
    for (const std::int32_t opcode : opcodesBeyond(lastOpcode)) {
        const std::string what = side + " opcode " + std::to_string(opcode);
        const ResultWord answer = send(opcode);
        findings.expect(answer == 0, what + " answered " + std::to_string(answer) + ", not 0");
        expectNoRequests(findings, session, what);
    }
}

}  // namespace

CheckResult checkDspOutOfRange(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    DspInstanceRecord* dsp = session.createDsp();
    if (dsp == nullptr) return {CheckStatus::Failed, {answeredNull(kDspCode)}};
    expectOpcodesBeyondIgnored(findings, session, "DSP", kLastDspOpcode,
                               [&](std::int32_t opcode) { return session.sendDsp(dsp, opcode); });
    // Event types the DSP side does not handle are ignored.
    for (const std::uint32_t type : {1u, 3u, 20u, 99u, 0xFFFFFFFFu}) {
        // Only the type changes between sends; every other field stays zero.
        DspEvent event{0, type, 0, 0, 0, 0};
        session.sendEvent(dsp, event);
        expectNoRequests(findings, session, "an event of type " + std::to_string(type));
    }
    return findings.result();
}

CheckResult checkGuiOutOfRange(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    GuiInstanceRecord* gui = session.createGui();
    if (gui == nullptr) return {CheckStatus::Failed, {answeredNull(kGuiCode)}};
    expectOpcodesBeyondIgnored(findings, session, "GUI", kLastGuiOpcode,
                               [&](std::int32_t opcode) { return session.sendGui(gui, opcode); });
    return findings.result();
}
