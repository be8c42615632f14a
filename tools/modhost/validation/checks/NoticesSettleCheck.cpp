/*
 * Takes a GUI instance with its pin table and checks that each notice sequence settles. When
 * settings.notifyAtStart is set, it first notices every pin at once. It then sets each pin to each
 * value valuesToTry gives it, one step at a time. Every step's StepOutcome must be settled; a step
 * that does not settle is reported with a summary of the pins it noticed. settings.echo is passed
 * to the session, and the faults the session recorded are added at the end.
 */
#include <string>
#include <vector>

#include "session/PinValueText.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

std::string noticeSummary(const HostSession& session, const StepOutcome& outcome) {
    // At most six pin names are listed, then ", ...", and the total count always follows.
    constexpr std::size_t kShown = 6;
    std::string text;
    for (std::size_t i = 0; i < outcome.notices.size() && i < kShown; ++i) {
        const std::int32_t pin = outcome.notices[i].pin;
        text += (i == 0 ? "" : ", ") + pinNameAt(session.pins(), pin);
    }
    if (outcome.notices.size() > kShown) text += ", ...";
    return text + " (" + std::to_string(outcome.notices.size()) + " notices)";
}

}  // namespace

namespace {

CheckResult checkNoticesSettle(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    HostSession session(plugin, settings.echo);
    GuiInstanceRecord* gui = guiWithPinTable(session);
    // A null GUI fails at once, with no session faults added.
    if (gui == nullptr) return {CheckStatus::Failed, {answeredNull(kGuiCode)}};
    if (settings.notifyAtStart) {
        // This start notice covers every pin at once, before any single pin is set.
        const StepOutcome outcome = session.notifyEveryPin(gui);
        findings.expect(outcome.settled, "the notice of every pin at the start does not settle: " +
                                             noticeSummary(session, outcome));
    }
    for (const PinInfo& pin : session.pins()) {
        for (const std::int32_t word : valuesToTry(pin)) {
            // Each setPin is checked on its own, and one that does not settle does not stop the
            // remaining values.
            const StepOutcome outcome = session.setPin(gui, pin.index, word);
            findings.expect(outcome.settled,
                            "setting " + pin.displayName() + " to " + formatPinValue(pin, word) +
                                " does not settle: " + noticeSummary(session, outcome));
        }
    }
    // Faults from every step so far join the findings here, after all the settling checks.
    findings.addAll(session.faults());
    return findings.result();
}

}  // namespace

const CheckRegistration kNoticesSettleCheck{
    {.name = "notices-settle",
     .description = "setting any pin to each of its values, with the module's echoes, settles "
                    "(under the host model --echo-every-write and --notify-at-start give, too)",
     .runOrder = 150,
     .needs = NeededExports::MakeModule,
     .run = checkNoticesSettle,
     .failureMeans =
         "Setting a pin to one of its values, the host reporting back each write that changes a "
         "value, never settled (the module kept changing pins), or the module wrote a value its "
         "pin cannot hold (a boolean other than 0 or 1, a list value that names no item).",
     .fix = "Write a pin only when its value changes (compare with what it holds first), and let "
            "two handlers that write each other's pins agree on one value: a host that reports "
            "back every write (validate --echo-every-write) then still settles. Write only values "
            "of the pin's list; map a value outside it to one inside (qk::sanitiseListValue)."}};
