#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loading/Plugin.h"
#include "session/HostSession.h"

enum class CheckStatus {
    Passed,   // the plug-in did what the interface asks
    Warning,  // it did, but something legal looks like an authoring mistake
    Failed,   // it did something else, or did not finish in time
    Crashed,  // the process running the check died
    Skipped,  // the check does not apply, or the plug-in lacks an export it needs
};

// Every status, in the order reports count them.
inline constexpr std::array<CheckStatus, 5> kCheckStatuses = {
    CheckStatus::Passed, CheckStatus::Warning, CheckStatus::Failed, CheckStatus::Crashed,
    CheckStatus::Skipped};

// "PASSED", "WARNING", "FAILED", "CRASHED", "SKIPPED".
const char* statusName(CheckStatus status);
// The status of that name; none for any other text.
std::optional<CheckStatus> statusNamed(std::string_view name);

struct CheckResult {
    CheckStatus status = CheckStatus::Passed;
    std::vector<std::string>
        details;  // one line each: what was wrong or suspicious, or why skipped
};

struct CheckSettings {
    EchoRules echo;                // how far notices are followed, which writes are reported back
    bool notifyAtStart = false;    // a new GUI instance is told of every pin at once
    int instances = 50;            // instances of each side in the lifecycle check
    std::uint64_t seed = 1;        // what a seeded check's random choices follow
    int stressOperations = 4000;   // operations in one run of the stress check
    bool stressOnThreads = false;  // the stress check's DSP and GUI sides on threads of their own
    std::vector<std::string> reservedVendors;  // vendors not the author's (placeholder-texts)
    std::int64_t timeLimitMs = 0;  // the check's time limit in its process; 0: none (in process)
};

class FieldWriter;
class FieldReader;
// The settings as fields (text/FieldText.h), for a check's child process, and back.
void writeSettings(FieldWriter& fields, const CheckSettings& settings);
CheckSettings readSettings(FieldReader& fields);

// Which exports a check calls: without them it is SKIPPED.
enum class NeededExports { None, GetModuleProperties, MakeModule, Both };

// One of the checks every plug-in of this format must pass, declared once, in
// the file that holds its function, by a CheckRegistration.
struct ValidationCheck {
    const char* name;         // what --include and --exclude match
    const char* description;  // one line, for --list
    int runOrder;             // where it runs among the checks: lower first, each its own
    NeededExports needs;      // the exports it calls
    bool seeded = false;      // its run follows CheckSettings::seed: the seed replays it
    CheckResult (*run)(const Plugin& plugin, const CheckSettings& settings) = nullptr;
    // For an author, after a FAILED or WARNING result (validate --list --markdown, and the
    // API reference's page of the checks): what it says of the plug-in, and what to change.
    const char* failureMeans = nullptr;
    const char* fix = nullptr;
};

// Adds a check to those validate runs and lists. A check's file declares one
// at namespace scope, after the check's function:
//     const CheckRegistration kPinNamesCheck{{.name = "pin-names", ...}};
// Registrations run before main; the library is linked whole, so that none
// is left out (tools/modhost/CMakeLists.txt).
class CheckRegistration {
public:
    explicit CheckRegistration(const ValidationCheck& check);
    // The check leaves the registry with its registration (a test's, at its end).
    ~CheckRegistration();
    CheckRegistration(const CheckRegistration&) = delete;
    CheckRegistration& operator=(const CheckRegistration&) = delete;

private:
    const char* name_;
};

// Every registered check, in the order they run (by runOrder).
std::span<const ValidationCheck> allChecks();

// The registered check of that name; null for none.
const ValidationCheck* checkNamed(std::string_view name);

// Runs the check in this process; SKIPPED when the plug-in lacks an export
// the check needs. The plug-in's code runs here: isolate it from the caller.
CheckResult runCheckHere(const ValidationCheck& check, const Plugin& plugin,
                         const CheckSettings& settings);

// The checks that match any of the include patterns (all when there is
// none) and none of the exclude patterns; patterns are shell wildcards
// ("dsp-*"). Throws BadInput for a pattern that matches no check.
std::vector<const ValidationCheck*> selectChecks(const std::vector<std::string>& include,
                                                 const std::vector<std::string>& exclude);
