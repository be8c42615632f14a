/*
 * Checks that a module ignores requests the interface does not define. Each check creates one
 * instance of its side in a HostSession and sends it every opcode from opcodesBeyond through
 * expectOpcodesBeyondIgnored. Findings records any answer other than 0 and any request the
 * instance then sent to the host; the DSP check also sends events of unhandled types. The
 * session's request log is shared state, cleared before the sweep and after each probe, so each
 * reported request belongs to the probe that caused it.
 */
#include <climits>
#include <string>
#include <vector>

#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiOpcode.h>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

// Opcodes past the last one of each side, negative ones included.
std::vector<std::int32_t> opcodesBeyond(std::uint32_t lastOpcode) {
    // The cast comes after the unsigned addition. For a last opcode of 13 the list is 14, 15, 100,
    // 255, INT_MAX, -1 and INT_MIN, so it probes both the first undefined opcodes and far and
    // negative ones.
    const auto next = static_cast<std::int32_t>(lastOpcode + 1);
    return {next, next + 1, 100, 255, INT_MAX, -1, INT_MIN};
}

// Requests the instance sent since the log was cleared, as report lines.
void expectNoRequests(Findings& findings, HostSession& session, const std::string& cause) {
    for (const HostRequest& request : session.requests()) {
        findings.fail(cause + " sent " + hostRequestText(request.side, request.opcode));
    }
    // Clearing here limits the log to the next probe; without it, a request would be reported
    // again under every later cause.
    session.clearRequests();
}

// Every opcode past the side's last answers 0 and makes the instance send nothing.
template <typename Send>
void expectOpcodesBeyondIgnored(Findings& findings, HostSession& session, const std::string& side,
                                std::uint32_t lastOpcode, Send send) {
    // Requests made while the instance was created are dropped first, so they are not blamed on
    // the first opcode.
    session.clearRequests();
    for (const std::int32_t opcode : opcodesBeyond(lastOpcode)) {
        const std::string what = side + " opcode " + std::to_string(opcode);
        const ResultWord answer = send(opcode);
        findings.expect(answer == 0, what + " answered " + std::to_string(answer) + ", not 0");
        expectNoRequests(findings, session, what);
    }
}

}  // namespace

namespace {

CheckResult checkDspOutOfRange(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    DspInstanceRecord* dsp = session.createDsp();
    // Without an instance nothing can be probed, so the check fails at once with that single line.
    if (dsp == nullptr) return {CheckStatus::Failed, {answeredNull(kDspCode)}};
    expectOpcodesBeyondIgnored(findings, session, "DSP", kLastDspOpcode,
                               [&](std::int32_t opcode) { return session.sendDsp(dsp, opcode); });
    // Event types the DSP side does not handle are ignored.
    for (const std::uint32_t type : {1u, 3u, 20u, 99u, 0xFFFFFFFFu}) {
        // Only the second field, the type, varies; every other field is zero. The log needs no
        // clearing first, since the opcode sweep ended with a clear.
        DspEvent event{0, type, 0, 0, 0, 0};
        session.sendEvent(dsp, event);
        expectNoRequests(findings, session, "an event of type " + std::to_string(type));
    }
    return findings.result();
}

}  // namespace

const CheckRegistration kDspOutOfRangeCheck{
    {.name = "dsp-out-of-range",
     .description =
         "DSP opcodes past 13 and negative ones answer 0; unknown event types are ignored",
     .runOrder = 80,
     .needs = NeededExports::MakeModule,
     .run = checkDspOutOfRange,
     .failureMeans = "A DSP opcode the interface does not define (past 13, or negative) got an "
                     "answer other than 0, or an unknown event type changed something: a newer or "
                     "older host would get a wrong answer.",
     .fix = "Hand every opcode you do not handle to the base's dispatch (SEModule_base::dispatch), "
            "which answers 0."}};

namespace {

CheckResult checkGuiOutOfRange(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    GuiInstanceRecord* gui = session.createGui();
    if (gui == nullptr) return {CheckStatus::Failed, {answeredNull(kGuiCode)}};
    expectOpcodesBeyondIgnored(findings, session, "GUI", kLastGuiOpcode,
                               [&](std::int32_t opcode) { return session.sendGui(gui, opcode); });
    return findings.result();
}

}  // namespace

const CheckRegistration kGuiOutOfRangeCheck{
    {.name = "gui-out-of-range",
     .description = "GUI opcodes past 12 and negative ones answer 0 and send nothing",
     .runOrder = 90,
     .needs = NeededExports::MakeModule,
     .run = checkGuiOutOfRange,
     .failureMeans = "A GUI opcode the interface does not define (past 12, or negative) got an "
                     "answer other than 0, or made the module call the host.",
     .fix = "In an override of SEGUI_base::dispatch, hand every opcode you do not handle to the "
            "base's, which answers 0."}};
