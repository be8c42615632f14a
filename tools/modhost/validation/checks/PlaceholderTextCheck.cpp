/*
 * Warns when the texts a module reports still carry a placeholder from the plug-in template or
 * begin with a reserved vendor's name. checkPlaceholderTexts reads the module's properties without
 * creating an instance and skips when they describe no module. It passes the display name,
 * identifier and about text to findPlaceholders, and the display name and identifier to
 * findReservedVendor; both add warnings to the same Findings. Both pass over a missing text.
 */
#include <optional>
#include <string>
#include <vector>

#include "TemplatePlaceholders.h"
#include "loading/ModuleInfo.h"
#include "validation/checks/Findings.h"

namespace {

// Each placeholder of the plug-in template that the text still holds.
void findPlaceholders(Findings& findings, const char* field,
                      const std::optional<std::string>& text) {
    if (!text) return;  // the description check reports a missing text
    // Each placeholder found gives one warning per field, however often it occurs, so one text can
    // produce several warnings.
    for (const std::string_view placeholder : kTemplatePlaceholders) {
        if (text->find(placeholder) == std::string::npos) continue;
        findings.warn(std::string(field) + " holds \"" + std::string(placeholder) +
                      "\", a placeholder of the plug-in template: write the plug-in's own text "
                      "there, in its module definition");
    }
}

// A text that begins with a vendor the author is not (validate
// --reserved-vendor): the plug-in template wrote the kit's own before it took
// the author's, and a copy of the kit's example carries it.
void findReservedVendor(Findings& findings, const char* field,
                        const std::optional<std::string>& text,
                        const std::vector<std::string>& reservedVendors) {
    if (!text) return;
    for (const std::string& vendor : reservedVendors) {
        // The vendor must be followed by a space. With vendor "Acme", "Acme Delay" matches, but
        // "AcmeDelay" and a bare "Acme" do not. An empty entry is passed over.
        if (vendor.empty() || !text->starts_with(vendor + ' ')) continue;
        findings.warn(std::string(field) + " \"" + *text + "\" begins with \"" + vendor +
                      "\", a vendor that is not the plug-in's author: name your own "
                      "(qk-new-plugin --vendor), in its module definition and DISPLAY_NAME");
    }
}

}  // namespace

namespace {

CheckResult checkPlaceholderTexts(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    const ModuleInfo info = readModuleInfo(plugin.getModuleProperties());
    // Only an answer of 1 means the properties describe a module; any other answer leaves nothing
    // to read.
    if (info.answer != 1) return {CheckStatus::Skipped, {"getModuleProperties(0) has no module"}};
    findPlaceholders(findings, "displayName", info.displayName);
    findPlaceholders(findings, "identifier", info.identifier);
    findPlaceholders(findings, "aboutText", info.aboutText);
    // The about text is checked only for placeholders, not for a vendor.
    findReservedVendor(findings, "displayName", info.displayName, settings.reservedVendors);
    findReservedVendor(findings, "identifier", info.identifier, settings.reservedVendors);
    return findings.result();
}

}  // namespace

// It needs only the GetModuleProperties export, unlike the other checks in these files, which need
// MakeModule.
const CheckRegistration kPlaceholderTextsCheck{
    {.name = "placeholder-texts",
     .description = "the module's texts hold none of the plug-in template's placeholders, such as "
                    "<your name>, and its name no vendor given to --reserved-vendor (a warning)",
     .runOrder = 130,
     .needs = NeededExports::GetModuleProperties,
     .run = checkPlaceholderTexts,
     .failureMeans = "A text the host shows (display name, identifier, about text) still holds a "
                     "placeholder of the plug-in template, a text in angle brackets such as "
                     "\"<your name>\": a musician would read it as it stands. Or the display "
                     "name or identifier begins with a vendor given to --reserved-vendor, which "
                     "the kit's projects give as QK, the vendor of the kit's own plug-ins: the "
                     "plug-in would pass for one of them. A WARNING, a failure under --strict.",
     .fix = "Write the plug-in's own texts in its qk::ModuleDefinition in place of each text in "
            "angle brackets that the message quotes, and your own vendor at the start of its "
            "identifier and of its DISPLAY_NAME (qk_add_plugin in CMakeLists.txt)."}};
