/*
 * Runs every list pin's list text through listTextRemarks and reports each remark, prefixed with
 * the pin's label and the quoted text. Warnings and failures are kept apart by the remark's
 * status. The check is skipped only when no list pin carries a list text.
 */
#include <string>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"
#include "validation/checks/ListTextRemark.h"

namespace {

CheckResult checkListTexts(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    bool anyList = false;
    for (const PinInfo& pin : pinTableOf(session).pins) {
        // Pins that are not lists, or that have no list text, are passed over and do not set
        // anyList.
        if (!pin.isList() || !pin.listText) continue;
        anyList = true;
        const std::string label = pinLabel(pin) + " list text \"" + *pin.listText + "\" ";
        for (const ListTextRemark& remark : listTextRemarks(*pin.listText)) {
            // Any status other than Warning is reported as a failure.
            if (remark.status == CheckStatus::Warning) {
                findings.warn(label + remark.text);
            } else {
                findings.fail(label + remark.text);
            }
        }
    }
    // Skipped applies only when no pin qualified; a module whose texts all read cleanly gets
    // findings.result() instead.
    if (!anyList) return {CheckStatus::Skipped, {"the module has no list pin with a list text"}};
    return findings.result();
}

}  // namespace

const CheckRegistration kListTextsCheck{
    {.name = "list-texts",
     .description =
         "every list pin's list text reads as distinct, labelled items, and as its shape suggests",
     .runOrder = 120,
     .needs = NeededExports::MakeModule,
     .run = checkListTexts,
     .failureMeans =
         "A list text reads otherwise than it looks: \"range5,10\" is 0 to 10, \"Range 0,10\" two "
         "labels, \"0,10\" the values 0 and 1 (these are WARNINGs), \"range 0-10\" has no high "
         "bound, a label repeats, two items share a value, or an item's value is not a whole "
         "number (\"A=x\", \"A=1x\").",
     .fix = "Write a ranged integer as \"range 0,16\" (the word range, one space, the low bound, a "
            "comma, the high bound) on an Enum16 pin, and a list as \"OFF,ON\" or \"A=1,B=5\"; the "
            "message quotes the text and says how it reads."}};
