/*
 * Runs four checks on a plug-in's two exports, each filed as a CheckRegistration with a name, a
 * run order, the exports it needs and texts to show on failure. Every check gathers its results in
 * a Findings and returns findings.result(). The exports check comes first: it asks only whether
 * getModuleProperties and makeModule exist and answer for module 0. The next checks then describe
 * module 0 into a padded buffer, try index values and creation codes other than the valid ones,
 * and confirm that those write and make nothing more.
 */
#include <array>
#include <climits>
#include <cstring>
#include <string>

#include "loading/ModuleInfo.h"
#include "loading/PluginText.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"
#include "validation/checks/PaddedDescription.h"

using namespace qk;

namespace {

// A description text: present, written, terminated, and not empty unless allowed.
void expectText(Findings& findings, const char* field, const char* text, bool mayBeEmpty) {
    // The pointer's own bytes are tested first, before the null test and before anything is read
    // through it, so a field the plug-in never wrote is reported rather than followed as an
    // address.
    if (holdsPattern(&text, sizeof text)) {
        findings.fail(std::string(field) + " was not written");
        return;
    }
    if (text == nullptr) {
        findings.fail(std::string(field) + " is null");
        return;
    }
    // strnlen stops at kMaxPluginText, so a text with no zero byte in that span gives exactly
    // kMaxPluginText and fails the next expectation without being read further.
    const std::size_t length = strnlen(text, kMaxPluginText);
    findings.expect(length < kMaxPluginText, std::string(field) + " is not terminated within " +
                                                 std::to_string(kMaxPluginText) + " bytes");
    // An empty text has length 0 and fails only when mayBeEmpty is false, as for displayName and
    // identifier.
    findings.expect(mayBeEmpty || length > 0, std::string(field) + " is empty");
}

// A makeModule that answers null has no instance to ask the host anything for.
void expectNoRequests(Findings& findings, const HostSession& session, const char* asked) {
    // The session's requests are counted as a whole, so the count covers every makeModule call
    // made through it.
    const std::size_t requests = session.requests().size();
    findings.expect(requests == 0, "makeModule sent " + std::to_string(requests) +
                                       " host requests when asked for " + asked);
}

// Neighbours of the only valid index 0, plus both ends of the 32-bit range.
constexpr std::array<std::int32_t, 5> kUnknownIndexes = {1, 2, -1, INT_MIN, INT_MAX};

// The codes either side of the two valid creation codes, then -1, 255 and both ends of the 32-bit
// range.
constexpr std::array<std::int32_t, 6> kUnknownCreationCodes = {0, 3, -1, 255, INT_MIN, INT_MAX};

}  // namespace

namespace {

CheckResult checkExports(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    // Both exports are looked up before any call, so a library missing both gets both messages.
    const auto getModuleProperties = plugin.getModuleProperties();
    findings.expect(getModuleProperties != nullptr, "getModuleProperties is not exported");
    findings.expect(plugin.makeModule() != nullptr, "makeModule is not exported");
    if (getModuleProperties != nullptr) {
        // A value-initialised description is enough here; this check reads only the answer, and
        // the description check inspects what is written.
        ModuleDescription description{};
        const std::int32_t answer = getModuleProperties(0, &description);
        findings.expect(answer == 1,
                        "getModuleProperties(0) answered " + std::to_string(answer) + ", not 1");
    }
    if (plugin.makeModule() != nullptr) {
        // The session is made only once makeModule is known to exist; each creation code asks for
        // module 0.
        HostSession session(plugin);
        for (const std::int32_t code : {kDspCode, kGuiCode}) {
            findings.expect(session.make(0, code) != nullptr, answeredNull(code));
        }
    }
    return findings.result();
}

}  // namespace

// needs is None because this check itself reports missing exports, and runOrder 10 puts it before
// the checks that call them.
const CheckRegistration kExportsCheck{
    {.name = "exports",
     .description = "getModuleProperties and makeModule are exported and answer for module 0",
     .runOrder = 10,
     .needs = NeededExports::None,
     .run = checkExports,
     .failureMeans = "The library is not a plug-in of this format: it lacks one of the two "
                     "exports, or makeModule answers null for module 0.",
     .fix = "Build it with qk_add_plugin, which links the layer's two exports; a plug-in defines "
            "qk::moduleDefinition() and no exports of its own. If makeModule answers null, look at "
            "what the constructors of your classes need."}};

namespace {

CheckResult checkDescription(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    PaddedDescription padded;
    // The export is called without a null test; the registration below names getModuleProperties
    // in needs.
    const std::int32_t answer = plugin.getModuleProperties()(0, &padded.description);
    findings.expect(answer == 1,
                    "getModuleProperties(0) answered " + std::to_string(answer) + ", not 1");
    const ModuleDescription& description = padded.description;
    expectText(findings, "displayName", description.displayName, false);
    expectText(findings, "identifier", description.identifier, false);
    expectText(findings, "aboutText", description.aboutText, true);
    // copyPluginText dereferences aboutText, so the text checks run only when no earlier
    // expectation failed, which includes a wrong answer and a text that is unwritten, null or
    // unterminated.
    if (!findings.anyFailure()) {
        const std::string about = *copyPluginText(description.aboutText);
        // The empty() test comes first because back() on an empty string is undefined.
        findings.expect(about.empty() || about.back() != '\n', "aboutText ends with a line feed");
        findings.expect(about.find('\r') == std::string::npos,
                        "aboutText separates lines with a carriage return, not a single line feed");
    }
    findings.expect(description.moduleFlags == ModuleDescription::kModuleFlags,
                    "moduleFlags is " + std::to_string(description.moduleFlags) + ", not " +
                        std::to_string(ModuleDescription::kModuleFlags));
    findings.expect(description.interfaceVersion == ModuleDescription::kInterfaceVersion,
                    "interfaceVersion is " + std::to_string(description.interfaceVersion) +
                        ", not " + std::to_string(ModuleDescription::kInterfaceVersion));
    // Four bytes starting at kHostWordOffset must keep the fill they had before the call.
    findings.expect(
        untouched(padded.bytes(), kHostWordOffset, kHostWordOffset + sizeof(std::uint32_t)),
        "the host's word at offset " + std::to_string(kHostWordOffset) + " was changed");
    // Everything from the end of interfaceVersion to the end of the padded buffer must keep its
    // fill, so a write past the description shows here.
    findings.expect(untouched(padded.bytes(), kAfterVersion, sizeof padded),
                    "bytes after interfaceVersion were changed");
    return findings.result();
}

}  // namespace

const CheckRegistration kDescriptionCheck{
    {.name = "description",
     .description = "getModuleProperties(0) fills the description as the interface requires and "
                    "touches no other word",
     .runOrder = 20,
     .needs = NeededExports::GetModuleProperties,
     .run = checkDescription,
     .failureMeans = "The host would read a wrong module description: a string that is not "
                     "terminated, an about text that ends with a line feed or separates its lines "
                     "with carriage returns, other flags or interface version than the "
                     "interface's, or bytes written past the description.",
     .fix = "Fix the strings of your qk::ModuleDefinition: a display name, an identifier and an "
            "about text, lines separated by \"\\n\", none after the last line."}};

namespace {

CheckResult checkUnknownIndex(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    // One session serves every index, so the request count at the end covers all ten makeModule
    // calls.
    HostSession session(plugin);
    for (const std::int32_t index : kUnknownIndexes) {
        // A fresh padded buffer for each index, so one index's writes cannot hide or fake
        // another's.
        PaddedDescription padded;
        const std::int32_t answer = plugin.getModuleProperties()(index, &padded.description);
        const std::string what = "getModuleProperties(" + std::to_string(index) + ")";
        // An unknown index must answer 0 yet still write interfaceVersion.
        findings.expect(answer == 0, what + " answered " + std::to_string(answer) + ", not 0");
        findings.expect(padded.description.interfaceVersion == ModuleDescription::kInterfaceVersion,
                        what + " did not write interfaceVersion " +
                            std::to_string(ModuleDescription::kInterfaceVersion));
        // The two ranges cover every byte except interfaceVersion itself: from the start up to
        // kVersionOffset, and from kAfterVersion to the end.
        findings.expect(untouched(padded.bytes(), 0, kVersionOffset) &&
                            untouched(padded.bytes(), kAfterVersion, sizeof padded),
                        what + " wrote more than interfaceVersion");
        // Each unknown index is tried with both creation codes, and each must give null.
        for (const std::int32_t code : {kDspCode, kGuiCode}) {
            findings.expect(session.make(index, code) == nullptr,
                            call("makeModule", index, code) + " answered a record, not null");
        }
    }
    expectNoRequests(findings, session, "an unknown module");
    return findings.result();
}

}  // namespace

const CheckRegistration kUnknownIndexCheck{
    {.name = "unknown-index",
     .description = "a module index other than 0 is answered with 0 and null, writing only the "
                    "interface version",
     .runOrder = 30,
     .needs = NeededExports::Both,
     .run = checkUnknownIndex,
     .failureMeans = "getModuleProperties answers for a module index the library does not have, or "
                     "writes more than the interface version there: a host that asks for module 1 "
                     "would find a module that is not there.",
     .fix = "The layer answers this itself: a failure means the library exports a "
            "getModuleProperties of its own, or something overwrites the layer's memory. Build "
            "with qk_add_plugin and leave the exports to the layer."}};

namespace {

CheckResult checkUnknownCreationCode(const Plugin& plugin, const CheckSettings&) {
    Findings findings;
    HostSession session(plugin);
    // Module 0 is valid, so only the creation code can be the reason for null.
    for (const std::int32_t code : kUnknownCreationCodes) {
        findings.expect(session.make(0, code) == nullptr,
                        call("makeModule", 0, code) + " answered a record, not null");
    }
    expectNoRequests(findings, session, "an unknown creation code");
    return findings.result();
}

}  // namespace

const CheckRegistration kUnknownCreationCodeCheck{
    {.name = "unknown-creation-code",
     .description = "makeModule answers null for a creation code other than 1 and 2",
     .runOrder = 40,
     .needs = NeededExports::MakeModule,
     .run = checkUnknownCreationCode,
     .failureMeans = "makeModule made an instance for an instance type other than DSP (1) and GUI "
                     "(2), which the host would take for a real instance.",
     .fix = "The layer answers this itself: leave makeModule to it (qk_add_plugin), and let the "
            "assembly (PluginAssembly.h) create only the two sides."}};
