/*
 * Registers three checks that load a plug-in into a HostSession and create instances through
 * makeModule. The quiet-creation check records every host request sent while each side's instance
 * is created and reports each one as a failure. The dsp-record and gui-record checks share
 * checkRecord, which creates two instances of one side and passes the first record to that side's
 * problems function. It then expects the two records, and their object words, to differ, and
 * expects closing the second instance to answer 1.
 */
#include <string>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

// Two instances of one side: the first record's words, then what tells
// the two apart, then close.
template <typename Record, typename Create, typename Problems>
CheckResult checkRecord(const Plugin& plugin, std::int32_t code, Create create, Problems problems) {
    Findings findings;
    HostSession session(plugin);
    // `create` is a pointer to a HostSession member (createDsp or createGui), so one body serves
    // both sides; both instances live in one session so that their records can be compared.
    Record* first = (session.*create)();
    Record* second = (session.*create)();
    // If either creation answers null, nothing else can be checked, so the result holds only that
    // one failure.
    if (first == nullptr || second == nullptr) {
        findings.fail(answeredNull(code));
        return findings.result();
    }
    const std::string side = code == kDspCode ? "DSP" : "GUI";
    // Only the first record's words are checked, against the value the session gave the host, by
    // the side's own problems function.
    findings.addAll(problems(*first, session.hostValue()));
    findings.expect(first != second, "two instances answered the same record");
    findings.expect(first->object != second->object, "two instances have the same object word");
    // `side` only labels the message, for example "DSP opcode 1 (close) did not answer 1".
    findings.expect(session.close(second) == 1, side + " opcode 1 (close) did not answer 1");
    return findings.result();
}

}  // namespace

namespace {

CheckResult checkQuietCreation(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    for (const std::int32_t code : {kDspCode, kGuiCode}) {
        // Requests are cleared before each side's creation, so every request listed afterwards
        // came from that one makeModule call; each such request becomes its own finding.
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

}  // namespace

// Binds the name to checkQuietCreation and declares that it needs the makeModule export;
// failureMeans and fix are the texts shown when it fails.
const CheckRegistration kQuietCreationCheck{
    {.name = "quiet-creation",
     .description = "creating an instance of either side sends the host nothing",
     .runOrder = 50,
     .needs = NeededExports::MakeModule,
     .run = checkQuietCreation,
     .failureMeans =
         "Creating an instance called the host: the host does not know the instance's record until "
         "makeModule returns, so such a request names an instance it cannot find.",
     .fix = "Do nothing in the constructors of your DSP and GUI classes but set members: read and "
            "write pins, and call the host, from the operations the host calls later (onOpen, "
            "onGuiPinChanged, ...)."}};

namespace {

// The same template as the GUI check, with the DSP record type, side code and problems function.
CheckResult checkDspRecord(const Plugin& plugin, const CheckSettings&) {
    return checkRecord<DspInstanceRecord>(plugin, kDspCode, &HostSession::createDsp,
                                          dspRecordProblems);
}

}  // namespace

const CheckRegistration kDspRecordCheck{
    {.name = "dsp-record",
     .description = "a DSP instance's record: magic, version, host value, object word, entries, "
                    "zero reserved words",
     .runOrder = 60,
     .needs = NeededExports::MakeModule,
     .run = checkDspRecord,
     .failureMeans =
         "The DSP instance's record is not as the host reads it (magic, version, entries, reserved "
         "words): the host would refuse the instance or call a wrong address.",
     .fix = "The layer fills the record (SEModule_base): a failure means the module's code writes "
            "over it, through a member array written past its end or a dangling pointer. Run the "
            "check with --in-process under a debugger, with a watchpoint on the word the message "
            "names."}};

namespace {

CheckResult checkGuiRecord(const Plugin& plugin, const CheckSettings&) {
    return checkRecord<GuiInstanceRecord>(plugin, kGuiCode, &HostSession::createGui,
                                          guiRecordProblems);
}

}  // namespace

const CheckRegistration kGuiRecordCheck{
    {.name = "gui-record",
     .description = "a GUI instance's record: magic, version, entry, host value, object word, zero "
                    "reserved words",
     .runOrder = 70,
     .needs = NeededExports::MakeModule,
     .run = checkGuiRecord,
     .failureMeans = "The GUI instance's record is not as the host reads it (magic, version, "
                     "entry, reserved words).",
     .fix = "The layer fills the record (SEGUI_base): a failure means the module's code writes "
            "over it. Look for a member array of the GUI class written past its end."}};
