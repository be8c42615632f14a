#include <map>
#include <set>
#include <string>

#include "CheckSupport.h"
#include "Checks.h"
#include "Findings.h"
#include "ListLabels.h"

namespace {

void expectReadableList(Findings& findings, const PinInfo& pin) {
    const std::string label = pinLabel(pin) + " list text \"" + *pin.listText + "\"";
    const ListLabels list = readListText(*pin.listText);
    if (list.isRange) {
        findings.expect(list.readable, label + " has no bounds after the keyword");
        findings.expect(!list.readable || !list.items.empty(),
                        label + " has no item: its low bound is above its high bound");
        return;
    }
    findings.expect(!list.items.empty(), label + " has no item");
    findings.expect(!list.endsWithComma, label + " ends with a comma that no item follows");
    std::map<std::int32_t, std::string> values;
    std::set<std::string> labels;
    for (const ListItem& item : list.items) {
        findings.expect(!item.label.empty(), label + " has an item without a label");
        const auto [known, newValue] = values.emplace(item.value, item.label);
        findings.expect(newValue, label + " gives " + known->second + " and " + item.label +
                                      " the same value " + std::to_string(item.value));
        findings.expect(item.label.empty() || labels.insert(item.label).second,
                        label + " has the label " + item.label + " twice");
    }
}

}  // namespace

CheckResult checkListTexts(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    bool anyList = false;
    for (const PinInfo& pin : pinTableOf(session).pins) {
        if (!pin.isList() || !pin.listText) continue;
        anyList = true;
        expectReadableList(findings, pin);
    }
    if (!anyList) return {CheckStatus::Skipped, {"the module has no list pin with a list text"}};
    return findings.result();
}
