/*
 * Sets each pin of a GUI instance to every value valuesToTry gives for it. A setting whose notices
 * do not settle fails, and its line names up to six of the notified pins.
 */
#include <string>
#include <vector>

#include "CheckSupport.h"
#include "Checks.h"
#include "Findings.h"
#include "PinValueText.h"

using namespace qk;

namespace {

std::string noticeSummary(const HostSession& session, const StepOutcome& outcome) {
    // At most six names are listed; e.g. ten notices give six names, then ", ..." and "(10
    // notices)".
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

CheckResult checkNoticesSettle(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    HostSession session(plugin, settings.echo);
    GuiInstanceRecord* gui = guiWithPinTable(session);
    // Without a GUI instance there are no pins to set, so the check fails here.
    if (gui == nullptr) return {CheckStatus::Failed, {answeredNull(kGuiCode)}};
    for (const PinInfo& pin : session.pins()) {
        for (const std::int32_t word : valuesToTry(pin)) {
            const StepOutcome outcome = session.setPin(gui, pin.index, word);
            findings.expect(outcome.settled,
                            "setting " + pin.displayName() + " to " + formatPinValue(pin, word) +
                                " does not settle: " + noticeSummary(session, outcome));
        }
    }
    findings.addAll(session.faults());
    return findings.result();
}
