/*
 * Checks that the names of a module's pins can be told apart and typed by a user. checkPinNames
 * reads the pin table through a HostSession and passes each pin to checkName. The same map is used
 * for the whole table; it holds each accepted name in lower case with the first pin that had it,
 * so the order of pins decides which pin a duplicate is reported against. Missing and empty names
 * fail; blank, padded and repeated names only warn.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

namespace {

std::string lowerCase(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127 where char is
    // signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// A name a user sees and types: present, not empty, not blank, without
// spaces around it, and no other pin's name.
void checkName(Findings& findings, const PinInfo& pin,
               std::map<std::string, const PinInfo*>& seenLowerCase) {
    const std::string label = pinLabel(pin);
    if (!pin.name) {
        findings.fail(label + " has no name");
        return;
    }
    const std::string& name = *pin.name;
    if (name.empty()) {
        findings.fail(label + " has an empty name");
        return;
    }
    const std::string quoted = "\"" + name + "\"";
    // A blank name gets a warning and stays out of the map, so two blank names are not also
    // reported as duplicates.
    if (isBlank(name)) {
        findings.warn("pin " + std::to_string(pin.index) + " has the name " + quoted +
                      ", which shows as no name");
        return;
    }
    if (std::isspace(static_cast<unsigned char>(name.front())) != 0 ||
        std::isspace(static_cast<unsigned char>(name.back())) != 0) {
        findings.warn(label + ": the name " + quoted + " begins or ends with white space");
    }
    // emplace keeps the first pin for a key. For example, "Gain" then "gain" collide on "gain"
    // with different spellings and give a case warning, while "Gain" twice is an exact duplicate.
    const auto [seen, isNew] = seenLowerCase.emplace(lowerCase(name), &pin);
    if (isNew) return;
    const PinInfo& first = *seen->second;
    if (*first.name == name) {
        findings.warn(label + " has the name " + quoted + " of " + pinLabel(first) +
                      ": a user cannot tell them apart");
    } else {
        findings.warn(label + " and " + pinLabel(first) +
                      " have names that differ only in letter case");
    }
}

}  // namespace

namespace {

CheckResult checkPinNames(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    std::map<std::string, const PinInfo*> seenLowerCase;
    const PinTable table = pinTableOf(session);
    for (const PinInfo& pin : table.pins) checkName(findings, pin, seenLowerCase);
    // An empty table gives a skip rather than a pass; in that case the loop above did nothing.
    if (table.pins.empty()) return {CheckStatus::Skipped, {"the module describes no pin"}};
    return findings.result();
}

}  // namespace

const CheckRegistration kPinNamesCheck{
    {.name = "pin-names",
     .description = "every pin has a name of its own that a user can see and type",
     .runOrder = 110,
     .needs = NeededExports::MakeModule,
     .run = checkPinNames,
     .failureMeans =
         "A pin has no name, an empty one, one with white space at either end, or the name of "
         "another pin (in another letter case too): a user cannot tell the pins apart, nor type "
         "the name in a script. A duplicate or a case difference is a WARNING.",
     .fix =
         "Give every row of the pin table a name of its own, without spaces at its ends. "
         "qk::pinIndex finds pins by these names, so a duplicate you use also stops your build."}};
