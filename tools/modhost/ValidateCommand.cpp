#include <array>
#include <chrono>
#include <iostream>
#include <map>

#include "BadInput.h"
#include "CommandLine.h"
#include "Commands.h"
#include "IsolatedCheck.h"
#include "JsonWriter.h"
#include "Plugin.h"
#include "PrintableText.h"

namespace {

constexpr std::array<OptionSpec, 6> kOptions = {{
    {"--json", false},
    {"--strict", false},
    {"--list", false},
    {"--include", true},
    {"--exclude", true},
    {"--timeout", true},
}};

// Generous enough for a check under an emulator, short enough to find a hang.
constexpr int kDefaultTimeoutSeconds = 5;
constexpr int kMaxTimeoutSeconds = 600;

struct Ran {
    const ValidationCheck* check;
    IsolatedResult outcome;
};

std::vector<std::string> patterns(const Arguments& arguments, const char* option) {
    std::vector<std::string> all;
    for (const std::string& value : arguments.values(option)) {
        for (std::string& pattern : splitCommas(value)) all.push_back(std::move(pattern));
    }
    return all;
}

void listChecks(bool asJson) {
    if (!asJson) {
        std::size_t width = 0;
        for (const ValidationCheck& check : allChecks())
            width = std::max(width, std::string(check.name).size());
        for (const ValidationCheck& check : allChecks()) {
            const std::string name = check.name;
            std::cout << name << std::string(width - name.size() + 2, ' ') << check.description
                      << '\n';
        }
        return;
    }
    JsonWriter json(std::cout);
    json.beginArray();
    for (const ValidationCheck& check : allChecks()) {
        json.beginObject();
        json.stringMember("name", check.name);
        json.stringMember("description", check.description);
        json.endObject();
    }
    json.endArray();
    json.finish();
}

// How many checks ended with each status, and what that makes of the run.
class Tally {
public:
    explicit Tally(bool strict) : strict_(strict) {
        for (const CheckStatus status : kCheckStatuses) counts_[status] = 0;
    }
    void add(CheckStatus status) { ++counts_[status]; }
    int count(CheckStatus status) const { return counts_.at(status); }

    // FAILED when a check failed or crashed, or warned under --strict;
    // WARNING when one warned; else PASSED. Only FAILED fails the run.
    CheckStatus overall() const {
        if (count(CheckStatus::Failed) > 0 || count(CheckStatus::Crashed) > 0) {
            return CheckStatus::Failed;
        }
        if (count(CheckStatus::Warning) > 0) {
            return strict_ ? CheckStatus::Failed : CheckStatus::Warning;
        }
        return CheckStatus::Passed;
    }
    bool strict() const { return strict_; }

private:
    bool strict_;
    std::map<CheckStatus, int> counts_;
};

// The word a count of checks with this status goes by: "3 passed", "1 warned".
const char* countName(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed:
            return "passed";
        case CheckStatus::Warning:
            return "warned";
        case CheckStatus::Failed:
            return "failed";
        case CheckStatus::Crashed:
            return "crashed";
        case CheckStatus::Skipped:
            break;
    }
    return "skipped";
}

void printTextResult(const Ran& ran) {
    const std::string status = statusName(ran.outcome.result.status);
    std::cout << status << std::string(9 - status.size(), ' ') << ran.check->name << '\n';
    for (const std::string& detail : ran.outcome.result.details) {
        std::cout << "           " << printable(detail) << '\n';
    }
}

void printTextSummary(const Tally& tally) {
    std::cout << "result: " << statusName(tally.overall()) << " (";
    const char* separator = "";
    for (const CheckStatus status : kCheckStatuses) {
        std::cout << separator << tally.count(status) << ' ' << countName(status);
        separator = ", ";
    }
    std::cout << ")\n";
}

void printJsonReport(const std::string& path, const std::vector<Ran>& results, const Tally& tally) {
    JsonWriter json(std::cout);
    json.beginObject();
    json.stringMember("plugin", path);
    json.stringMember("result", statusName(tally.overall()));
    json.key("strict");
    json.boolean(tally.strict());
    for (const CheckStatus status : kCheckStatuses) {
        json.numberMember(countName(status), tally.count(status));
    }
    json.key("checks");
    json.beginArray();
    for (const Ran& ran : results) {
        json.beginObject();
        json.stringMember("name", ran.check->name);
        json.stringMember("description", ran.check->description);
        json.stringMember("status", statusName(ran.outcome.result.status));
        json.key("details");
        json.beginArray();
        for (const std::string& detail : ran.outcome.result.details) json.string(detail);
        json.endArray();
        json.numberMember("milliseconds", ran.outcome.elapsed.count());
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.finish();
}

}  // namespace

const char* const kValidateHelp =
    "usage: modhost validate PLUGIN [--json] [--include CHECKS] [--exclude CHECKS]\n"
    "                        [--timeout SECONDS]\n"
    "       modhost validate --list [--json]\n"
    "\n"
    "Runs the checks every plug-in of this format must pass, each in a child process\n"
    "of its own, so that a plug-in that crashes gives CRASHED and one that hangs\n"
    "gives FAILED, and the run goes on. Statuses: PASSED, FAILED, CRASHED, SKIPPED.\n"
    "\n"
    "options:\n"
    "  --list              the checks and what each one asks\n"
    "  --include CHECKS    only these checks: names or wildcards, separated by commas\n"
    "  --exclude CHECKS    not these checks\n"
    "  --timeout SECONDS   how long a check may take (5)\n"
    "  --json              the report as one JSON document\n"
    "\n"
    "exit codes: 0 every check passed or was skipped, 1 a check failed or crashed,\n"
    "2 bad input\n";

int validateCommand(std::span<const std::string> words) {
    const Arguments arguments = parseArguments("validate", words, kOptions);
    const bool asJson = arguments.has("--json");
    if (arguments.has("--list")) {
        if (!arguments.positionals.empty()) throw BadInput("validate --list takes no PLUGIN");
        listChecks(asJson);
        return 0;
    }
    const std::string path = onePositional("validate", arguments, "PLUGIN");
    const auto checks =
        selectChecks(patterns(arguments, "--include"), patterns(arguments, "--exclude"));
    int timeoutSeconds = kDefaultTimeoutSeconds;
    if (const auto timeout = arguments.last("--timeout")) {
        timeoutSeconds = boundedNumber("--timeout", *timeout, 1, kMaxTimeoutSeconds);
    }
    const auto plugin = loadPlugin(path);
    // A missing export is a finding of the checks; a file with neither is no plug-in at all.
    if (plugin->getModuleProperties() == nullptr && plugin->makeModule() == nullptr) {
        requireExports(*plugin);
    }

    const CheckSettings settings;
    Tally tally(arguments.has("--strict"));
    std::vector<Ran> results;
    if (!asJson) std::cout << "validating " << printable(path) << '\n';
    for (const ValidationCheck* check : checks) {
        results.push_back({check, runCheckIsolated(*check, *plugin, settings,
                                                   std::chrono::seconds(timeoutSeconds))});
        tally.add(results.back().outcome.result.status);
        if (!asJson) printTextResult(results.back());
    }
    if (asJson) {
        printJsonReport(path, results, tally);
    } else {
        printTextSummary(tally);
    }
    return tally.overall() == CheckStatus::Failed ? 1 : 0;
}
