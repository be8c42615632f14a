#include <optional>
#include <string>

#include "TemplatePlaceholders.h"
#include "loading/ModuleInfo.h"
#include "validation/checks/Findings.h"

namespace {

// Each placeholder of the plug-in template that the text still holds.
void findPlaceholders(Findings& findings, const char* field,
                      const std::optional<std::string>& text) {
    if (!text) return;  // the description check reports a missing text
    for (const std::string_view placeholder : kTemplatePlaceholders) {
        if (text->find(placeholder) == std::string::npos) continue;
        findings.warn(std::string(field) + " holds \"" + std::string(placeholder) +
                      "\", a placeholder of the plug-in template: write the plug-in's own text "
                      "there, in its module definition");
    }
}

}  // namespace

namespace {

CheckResult checkPlaceholderTexts(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    const ModuleInfo info = readModuleInfo(plugin.getModuleProperties());
    if (info.answer != 1) return {CheckStatus::Skipped, {"getModuleProperties(0) has no module"}};
    findPlaceholders(findings, "displayName", info.displayName);
    findPlaceholders(findings, "identifier", info.identifier);
    findPlaceholders(findings, "aboutText", info.aboutText);
    return findings.result();
}

}  // namespace

const CheckRegistration kPlaceholderTextsCheck{
    {.name = "placeholder-texts",
     .description = "the module's texts hold none of the plug-in template's placeholders, such as "
                    "<your name> (a warning)",
     .runOrder = 130,
     .needs = NeededExports::GetModuleProperties,
     .run = checkPlaceholderTexts,
     .failureMeans = "A text the host shows (display name, identifier, about text) still holds a "
                     "placeholder of the plug-in template, a text in angle brackets such as "
                     "\"<your name>\": a musician would read it as it stands. A WARNING, a failure "
                     "under --strict.",
     .fix = "Write the plug-in's own texts in its qk::ModuleDefinition in place of each text in "
            "angle brackets that the message quotes."}};
