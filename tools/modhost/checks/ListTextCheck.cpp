/*
 * Fails the check on each remark listTextRemarks makes about a list pin's list text, labelled with
 * the pin and its text. The check is skipped when no pin is a list pin that has a text.
 */
#include <string>

#include "CheckSupport.h"
#include "Checks.h"
#include "Findings.h"
#include "ListTextRemark.h"

CheckResult checkListTexts(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    bool anyList = false;
    for (const PinInfo& pin : pinTableOf(session).pins) {
        if (!pin.isList() || !pin.listText) continue;
        anyList = true;
        const std::string label = pinLabel(pin) + " list text \"" + *pin.listText + "\" ";
        for (const ListTextRemark& remark : listTextRemarks(*pin.listText)) {
            if (remark.status == CheckStatus::Warning) {
                findings.warn(label + remark.text);
            } else {
                findings.fail(label + remark.text);
            }
        }
    }
    // A module whose list pins all lack a text is skipped too, since anyList is set only for pins
    // that were examined.
    if (!anyList) return {CheckStatus::Skipped, {"the module has no list pin with a list text"}};
    return findings.result();
}
