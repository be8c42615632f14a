/*
 * Keeps the registry of checks in run order, which CheckRegistration objects fill and allChecks,
 * checkNamed and selectChecks read. runCheckHere runs one check in this process: it skips the
 * check when an export it calls is missing, and afterwards folds in the exceptions the plug-in
 * stopped. Statuses map to their names and back, which is how a child's report names its status.
 * writeSettings and readSettings carry CheckSettings as fields, in one fixed order that both must
 * keep.
 */
#include "validation/ValidationCheck.h"

#include <algorithm>

#include "loading/StoppedExceptions.h"
#include "text/BadInput.h"
#include "text/FieldText.h"
#include "text/Wildcard.h"

const char* statusName(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed:
            return "PASSED";
        case CheckStatus::Warning:
            return "WARNING";
        case CheckStatus::Failed:
            return "FAILED";
        case CheckStatus::Crashed:
            return "CRASHED";
        case CheckStatus::Skipped:
            // Skipped falls through to the final return, so every path returns a name, including a
            // value outside the enum.
            break;
    }
    return "SKIPPED";
}

std::optional<CheckStatus> statusNamed(std::string_view name) {
    // The comparison is exact and case-sensitive: "FAILED" gives Failed, while "failed" gives
    // none.
    for (const CheckStatus status : kCheckStatuses) {
        if (name == statusName(status)) return status;
    }
    return std::nullopt;
}

namespace {

// Filled before main, one check at a time; read-only after.
std::vector<ValidationCheck>& registeredChecks() {
    // A function-local static is built on first use, so registrations in other files that run
    // before main always find it constructed.
    static std::vector<ValidationCheck> checks;
    return checks;
}

bool needsGetModuleProperties(const ValidationCheck& check) {
    return check.needs == NeededExports::GetModuleProperties || check.needs == NeededExports::Both;
}

bool needsMakeModule(const ValidationCheck& check) {
    return check.needs == NeededExports::MakeModule || check.needs == NeededExports::Both;
}

}  // namespace

CheckRegistration::CheckRegistration(const ValidationCheck& check) : name_(check.name) {
    std::vector<ValidationCheck>& checks = registeredChecks();
    const auto runsLater = [&](const ValidationCheck& other) {
        return other.runOrder > check.runOrder;
    };
    // The check is inserted before the first one that runs later, so checks of equal runOrder keep
    // their registration order: with orders 10, 20, 30, a new 20 goes after the existing 20 and
    // before 30.
    checks.insert(std::find_if(checks.begin(), checks.end(), runsLater), check);
}

CheckRegistration::~CheckRegistration() {
    std::vector<ValidationCheck>& checks = registeredChecks();
    const auto registered = [&](const ValidationCheck& check) {
        return std::string_view(check.name) == name_;
    };
    // Removal goes by name, so every registered check of that name leaves, not only this
    // registration's own.
    checks.erase(std::remove_if(checks.begin(), checks.end(), registered), checks.end());
}

std::span<const ValidationCheck> allChecks() {
    // The span views the registry itself and holds only while no registration is added or removed.
    return registeredChecks();
}

const ValidationCheck* checkNamed(std::string_view name) {
    for (const ValidationCheck& check : allChecks()) {
        // The first check of that name in run order is returned, as a pointer into the registry.
        if (name == check.name) return &check;
    }
    return nullptr;
}

CheckResult runCheckHere(const ValidationCheck& check, const Plugin& plugin,
                         const CheckSettings& settings) {
    // The getModuleProperties test comes first, so a check needing Both on a plug-in lacking both
    // exports is skipped for getModuleProperties. Either way, no plug-in code runs.
    if (needsGetModuleProperties(check) && plugin.getModuleProperties() == nullptr) {
        return {CheckStatus::Skipped, {"getModuleProperties is not exported"}};
    }
    if (needsMakeModule(check) && plugin.makeModule() == nullptr) {
        return {CheckStatus::Skipped, {"makeModule is not exported"}};
    }
    takeStoppedExceptions();  // what earlier checks left is theirs
    CheckResult result = check.run(plugin, settings);
    // An exception the plug-in stopped is a failure of every check, also of
    // one that looks at nothing but answers; a check that reported it already
    // (as a fault of its session, maybe with "(N times)" after it) is not
    // told twice.
    for (const std::string& stopped : takeStoppedExceptions()) {
        const auto reported = [&](const std::string& detail) {
            return detail.starts_with(stopped);
        };
        if (std::any_of(result.details.begin(), result.details.end(), reported)) continue;
        result.details.push_back(stopped);
        // A stopped exception turns a Passed, Warning or Skipped result into Failed; a Crashed
        // result keeps its status.
        if (result.status != CheckStatus::Crashed) result.status = CheckStatus::Failed;
    }
    return result;
}

std::vector<const ValidationCheck*> selectChecks(const std::vector<std::string>& include,
                                                 const std::vector<std::string>& exclude) {
    const auto matches = [](const std::string& pattern, const ValidationCheck& check) {
        return matchesWildcard(pattern, check.name);
    };
    // Every pattern is tested before anything is selected, exclude patterns as well as include
    // ones, so a mistyped exclude throws rather than excluding nothing.
    for (const auto* patterns : {&include, &exclude}) {
        for (const std::string& pattern : *patterns) {
            bool any = false;
            for (const ValidationCheck& check : allChecks()) any = any || matches(pattern, check);
            if (!any) {
                throw BadInput("no check matches '" + pattern +
                               "' (modhost validate --list names them)");
            }
        }
    }
    std::vector<const ValidationCheck*> selected;
    // The result follows run order, not pattern order, and holds each check at most once, however
    // many patterns match it.
    for (const ValidationCheck& check : allChecks()) {
        bool included = include.empty();
        for (const std::string& pattern : include) included = included || matches(pattern, check);
        bool excluded = false;
        for (const std::string& pattern : exclude) excluded = excluded || matches(pattern, check);
        if (included && !excluded) selected.push_back(&check);
    }
    return selected;
}

void writeSettings(FieldWriter& fields, const CheckSettings& settings) {
    // readSettings reads these fields in exactly this order, so any change here must be made there
    // too. The vendor count comes before the vendors.
    fields.add(settings.echo.everyWrite)
        .add(settings.notifyAtStart)
        .add(settings.echo.maxGeneration)
        .add(settings.echo.maxNotices)
        .add(settings.instances)
        .add(settings.seed)
        .add(settings.stressOperations)
        .add(settings.stressOnThreads)
        .add(settings.timeLimitMs)
        .add(static_cast<std::int64_t>(settings.reservedVendors.size()));
    for (const std::string& vendor : settings.reservedVendors) fields.add(vendor);
}

CheckSettings readSettings(FieldReader& fields) {
    CheckSettings settings;
    settings.echo.everyWrite = fields.flag();
    settings.notifyAtStart = fields.flag();
    settings.echo.maxGeneration = fields.smallNumber();
    settings.echo.maxNotices = fields.smallNumber();
    settings.instances = fields.smallNumber();
    settings.seed = fields.unsignedNumber();
    settings.stressOperations = fields.smallNumber();
    settings.stressOnThreads = fields.flag();
    settings.timeLimitMs = fields.number();
    // The count sizes the list before the vendors are read, one text field each.
    settings.reservedVendors.resize(fields.count());
    for (std::string& vendor : settings.reservedVendors) vendor = fields.text();
    return settings;
}
