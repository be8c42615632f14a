/*
 * Warns for each placeholder of the plug-in template that is still found in the module's display
 * name, identifier or about text, as read from getModuleProperties. The check is skipped when that
 * call's answer is not 1.
 */
#include <optional>
#include <string>

#include "Checks.h"
#include "Findings.h"
#include "ModuleInfo.h"
#include "TemplatePlaceholders.h"

namespace {

// Each placeholder of the plug-in template that the text still holds.
void findPlaceholders(Findings& findings, const char* field,
                      const std::optional<std::string>& text) {
    if (!text) return;  // the description check reports a missing text
    for (const std::string_view placeholder : kTemplatePlaceholders) {
        // A plain substring search: a placeholder anywhere in the text counts, and each one found
        // gives its own line.
        if (text->find(placeholder) == std::string::npos) continue;
        findings.warn(std::string(field) + " holds \"" + std::string(placeholder) +
                      "\", a placeholder of the plug-in template: write the plug-in's own text "
                      "there, in its module definition");
    }
}

}  // namespace

CheckResult checkPlaceholderTexts(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    const ModuleInfo info = readModuleInfo(plugin.getModuleProperties());
    // With no module there are no texts to search, so the check is skipped rather than failed.
    if (info.answer != 1) return {CheckStatus::Skipped, {"getModuleProperties(0) has no module"}};
    findPlaceholders(findings, "displayName", info.displayName);
    findPlaceholders(findings, "identifier", info.identifier);
    findPlaceholders(findings, "aboutText", info.aboutText);
    return findings.result();
}
