/*
 * Implements `modhost validate`: validateLine binds CLI11 options to a ValidateWords, optionsFrom
 * turns those words into ValidateOptions, and validateCommand either lists the checks or loads
 * each plug-in path and runs the selected checks on it. Each check runs once, or repeat times with
 * consecutive seeds when seeded, either isolated in a child process or in this one, and its
 * CheckRun is collected into a PluginRun. Text reports print as checks end; the JSON and JUnit
 * reports and the summary for several plug-ins are written from the collected runs afterwards, and
 * the exit code comes from their overall result.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "BadInput.h"
#include "CheckTally.h"
#include "CommandLine.h"
#include "Commands.h"
#include "IsolatedCheck.h"
#include "JUnitReport.h"
#include "JsonWriter.h"
#include "Plugin.h"
#include "PluginPaths.h"
#include "PrintableText.h"
#include "ShellWord.h"
#include "ValidationJsonReport.h"
#include "ValidationRun.h"

namespace {

// Generous enough for a check under an emulator, short enough to find a hang.
constexpr int kDefaultTimeoutSeconds = 5;
// Upper bounds handed to --timeout and --repeat, whose lower bound is 1.
constexpr int kMaxTimeoutSeconds = 600;
constexpr int kMaxRepeat = 100000;

// Flattens every given --include or --exclude value into single patterns: "a,b" and "c" give a, b
// and c.
std::vector<std::string> patterns(const std::vector<std::string>& values) {
    std::vector<std::string> all;
    for (const std::string& value : values) {
        for (std::string& pattern : splitCommas(value)) all.push_back(std::move(pattern));
    }
    return all;
}

// A check's text for an author; empty where its row has none.
std::string_view authorText(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

// How --list prints the checks.
enum class ListFormat { Text, Json, Markdown };

void listChecksAsText() {
    std::size_t width = 0;
    // The widest name sets the column: with names "x" and "abc" the width is 3, so "x" is followed
    // by four spaces and both descriptions start in the same column.
    for (const ValidationCheck& check : allChecks())
        width = std::max(width, std::string(check.name).size());
    for (const ValidationCheck& check : allChecks()) {
        const std::string name = check.name;
        std::cout << name << std::string(width - name.size() + 2, ' ') << check.description << '\n';
    }
}

void listChecksAsJson() {
    JsonWriter json(std::cout);
    json.beginArray();
    for (const ValidationCheck& check : allChecks()) {
        json.beginObject();
        json.stringMember("name", check.name);
        json.stringMember("description", check.description);
        // Rows with no text give an empty string rather than a JSON null.
        json.stringMember("failureMeans", authorText(check.failureMeans));
        json.stringMember("fix", authorText(check.fix));
        json.endObject();
    }
    json.endArray();
    json.finish();
}

// The label of a check's section: check_ and its name, with underscores for
// hyphens, as a label of Doxygen's pages takes them.
std::string sectionLabel(std::string_view name) {
    std::string label = "check_" + std::string(name);
    // For example "pin-count" becomes "check_pin_count".
    std::replace(label.begin(), label.end(), '-', '_');
    return label;
}

// A check's text as Markdown prose: angle brackets (the template's
// placeholders, "<your name>") as the entities that show them, not as tags.
std::string markdownText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A section a check, for the API reference's page of the checks (Doxygen
// reads the section labels) and for a reader at a terminal.
void listChecksAsMarkdown() {
    for (const ValidationCheck& check : allChecks()) {
        // The description is spliced into a sentence after "Checks that" and closed with a period,
        // so it must read as a clause.
        std::cout << "## " << check.name << " {#" << sectionLabel(check.name) << "}\n\n"
                  << "Checks that " << markdownText(check.description) << ".\n\n"
                  << "**What a failure means.** " << markdownText(authorText(check.failureMeans))
                  << "\n\n"
                  << "**How to fix it.** " << markdownText(authorText(check.fix)) << "\n\n";
    }
}

void listChecks(ListFormat format) {
    switch (format) {
        case ListFormat::Text:
            return listChecksAsText();
        case ListFormat::Json:
            return listChecksAsJson();
        case ListFormat::Markdown:
            return listChecksAsMarkdown();
    }
}

// How a validation goes, from the command line.
struct ValidateOptions {
    std::vector<const ValidationCheck*> checks;
    // Defaults match ValidateWords, so a run with no options has a five-second timeout and one run
    // per check.
    std::chrono::seconds timeout{kDefaultTimeoutSeconds};
    std::uint64_t seed = 0;
    int repeat = 1;
    bool splitThreads = false;
    bool inProcess = false;
    bool onlyFailed = false;
    bool strict = false;
    bool asJson = false;
};

// The words of the command line, as given.
struct ValidateWords {
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    std::uint64_t givenSeed = 0;
    int repeat = 1;
    std::string junit;
    bool list = false;
    bool markdown = false;
    bool splitThreads = false;
    bool inProcess = false;
    bool onlyFailed = false;
    bool strict = false;
    bool asJson = false;
};

// The command line of validate, its options bound to `words`.
std::unique_ptr<CommandLine> validateLine(ValidateWords& words) {
    auto line = std::make_unique<CommandLine>(
        "validate",
        "usage: modhost validate PLUGIN|FOLDER... [--json] [--junit FILE] [--strict]\n"
        "                        [--only-failed] [--include CHECKS] [--exclude CHECKS]\n"
        "                        [--timeout SECONDS] [--seed N] [--repeat N] [--split-threads]\n"
        "                        [--in-process] [--config FILE]\n"
        "       modhost validate --list [--json | --markdown]\n",
        "Runs the checks every plug-in of this format must pass, each in a child process\n"
        "of its own, so that a plug-in that crashes gives CRASHED and one that hangs\n"
        "gives FAILED, and the run goes on. A check PASSED, FAILED, CRASHED, was\n"
        "SKIPPED (it does not apply, or an export it needs is missing), or gave a\n"
        "WARNING (legal, but it looks like a mistake).\n"
        "\n"
        "PLUGIN|FOLDER  plug-ins to validate; a folder stands for its .so and .dll files.\n"
        "               With several, each gets its report, then a line each and the\n"
        "               overall result\n",
        "exit codes: 0 every check passed, warned or was skipped, 1 a check failed or\n"
        "crashed (or warned, with --strict), 2 bad input (also a plug-in among several\n"
        "that could not be loaded)\n");
    line->addFlag("--list", words.list, "the checks and what each one asks");
    line->addFlag("--markdown", words.markdown,
                  "with --list: each check, what a failure means and how to\n"
                  "fix it, in Markdown");
    line->addTexts("--include", words.include, "CHECKS",
                   "only these checks: names or wildcards, separated by commas");
    line->addTexts("--exclude", words.exclude, "CHECKS", "not these checks");
    line->addNumber("--timeout", words.timeoutSeconds, "SECONDS", "how long a check may take (5)",
                    1, kMaxTimeoutSeconds);
    line->addFlag("--strict", words.strict, "warnings fail the run");
    line->addFlag("--only-failed", words.onlyFailed,
                  "leave out the checks that passed or were skipped");
    line->addNumber("--seed", words.givenSeed, "N",
                    "the seed of the stress check: the same seed runs the same\n"
                    "operations (default: a new seed each time; every failure\n"
                    "prints its seed)",
                    0, std::numeric_limits<std::uint64_t>::max());
    line->addNumber("--repeat", words.repeat, "N",
                    "run the stress check N times, with the seed and the N - 1\n"
                    "seeds after it",
                    1, kMaxRepeat);
    line->addFlag("--split-threads", words.splitThreads,
                  "the stress check runs the DSP side on an audio thread and\n"
                  "the GUI side on a GUI thread, at once, as a host does (each\n"
                  "side follows the seed; how the two interleave does not)");
    line->addFlag("--in-process", words.inProcess,
                  "run the checks in modhost's own process, one after the\n"
                  "other, for a debugger: no timeout, and a crash is modhost's");
    line->addFlag("--json", words.asJson,
                  "the report as one JSON document (with several plug-ins, an\n"
                  "object with each plug-in's report under \"plugins\")");
    line->addText("--junit", words.junit, "FILE",
                  "also write a JUnit XML report, as CI systems read it");
    return line;
}

// No seed given: a fresh one each time, printed with every failure it finds.
std::uint64_t freshSeed() {
    std::random_device device;
    // Two draws of the device, one shifted into the high 32 bits, are combined into one 64-bit
    // seed.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

ValidateOptions optionsFrom(const ValidateWords& words, bool seedGiven) {
    ValidateOptions options;
    // Include and exclude values are flattened first, so selectChecks sees one pattern per name or
    // wildcard.
    options.checks = selectChecks(patterns(words.include), patterns(words.exclude));
    options.timeout = std::chrono::seconds(words.timeoutSeconds);
    // A given seed is used as is, 0 included; givenSeed alone cannot tell --seed 0 from no seed,
    // so the caller passes seedGiven from the command line.
    options.seed = seedGiven ? words.givenSeed : freshSeed();
    options.repeat = words.repeat;
    options.splitThreads = words.splitThreads;
    options.inProcess = words.inProcess;
    options.onlyFailed = words.onlyFailed;
    options.strict = words.strict;
    options.asJson = words.asJson;
    return options;
}

// The seed of a seeded check that did not pass, and how to run it again.
std::string replayLine(const std::string& path, const ValidationCheck& check, std::uint64_t seed,
                       bool splitThreads) {
    // For seed 42, check stress and plug-in p.so this reads "seed 42: modhost validate p.so
    // --include stress --seed 42 replays it", with path and name each passed through shellWord and
    // --split-threads added when the run used it.
    return "seed " + std::to_string(seed) + ": modhost validate " + shellWord(path) +
           " --include " + shellWord(check.name) + " --seed " + std::to_string(seed) +
           (splitThreads ? " --split-threads" : "") + " replays it";
}

CheckRun runOnce(const ValidationCheck& check, const Plugin& plugin, const ValidateOptions& options,
                 std::uint64_t seed) {
    CheckSettings settings;
    settings.seed = seed;
    settings.stressOnThreads = options.splitThreads;
    CheckRun run{&check, std::nullopt, {}, {}};
    if (options.inProcess) {
        // For a debugger: the plug-in runs here, so a crash or hang is modhost's own.
        const auto start = std::chrono::steady_clock::now();
        run.result = runCheckCatching(check, plugin, settings);
        // In process there is no child to time the check, so the elapsed time is measured around
        // the call here.
        run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    } else {
        IsolatedResult isolated = runCheckIsolated(check, plugin, settings, options.timeout);
        run.result = std::move(isolated.result);
        run.elapsed = isolated.elapsed;
    }
    // Only seeded checks whose status isNotable get the replay line, appended to their details so
    // every report carries it.
    if (check.seeded && isNotable(run.result.status)) {
        run.result.details.push_back(replayLine(plugin.path(), check, seed, options.splitThreads));
    }
    // A single run leaves the seed unset; with --repeat each run of a seeded check carries its own
    // seed.
    if (check.seeded && options.repeat > 1) run.seed = seed;
    return run;
}

void printTextResult(const CheckRun& run) {
    const std::string status = statusName(run.result.status);
    // Statuses are padded to nine columns, e.g. PASSED and three spaces, so the names line up.
    std::cout << status << std::string(9 - status.size(), ' ') << run.name() << '\n';
    for (const std::string& detail : run.result.details) {
        // Details sit two columns to the right of the names and go through printable before
        // printing.
        std::cout << "           " << printable(detail) << '\n';
    }
}

void printTextSummary(const CheckTally& tally) {
    std::cout << "result: " << statusName(tally.overall()) << " (";
    const char* separator = "";
    // One count per status, in kCheckStatuses order and comma-separated, whether or not it is
    // zero.
    for (const CheckStatus status : kCheckStatuses) {
        std::cout << separator << tally.count(status) << ' ' << countName(status);
        separator = ", ";
    }
    std::cout << ")\n";
}

// Validates one plug-in, printing its text report as the checks end.
PluginRun validatePlugin(const Plugin& plugin, const ValidateOptions& options) {
    PluginRun run{plugin.path(), std::nullopt, {}};
    // std::endl flushes, so the heading is out before the first check, which may run long.
    if (!options.asJson) std::cout << "validating " << printable(plugin.path()) << std::endl;
    for (const ValidationCheck* check : options.checks) {
        // With seed 7 and --repeat 3, a seeded check runs with seeds 7, 8 and 9; any other check
        // runs once with seed 7.
        const int times = check->seeded ? options.repeat : 1;
        for (int i = 0; i < times; ++i) {
            run.checks.push_back(
                runOnce(*check, plugin, options, options.seed + static_cast<std::uint64_t>(i)));
            const CheckRun& ran = run.checks.back();
            // --only-failed changes only what is printed; every run is still collected for the
            // summaries and reports.
            if (!options.asJson && (!options.onlyFailed || isNotable(ran.result.status))) {
                printTextResult(ran);
                std::cout.flush();
            }
        }
    }
    if (!options.asJson) printTextSummary(CheckTally(run, options.strict));
    return run;
}

// Loads the plug-in and validates it; one that cannot be loaded is noted,
// or, when it is the only one, bad input.
PluginRun loadAndValidate(const std::string& path, const ValidateOptions& options, bool alone) {
    std::unique_ptr<Plugin> plugin;
    try {
        plugin = loadPlugin(path);
        // A missing export is a finding of the checks; a file with neither is no plug-in at all.
        if (plugin->getModuleProperties() == nullptr && plugin->makeModule() == nullptr) {
            requireExports(*plugin);
        }
    } catch (const BadInput& error) {
        // A lone plug-in that fails to load makes the whole command bad input.
        if (alone) throw;
        std::cerr << "modhost: " << error.what() << '\n';
        if (!options.asJson) std::cout << "ERROR    " << printable(path) << '\n';
        // The load error takes the place of the checks, so this run carries loadError and no
        // CheckRun.
        return {path, error.what(), {}};
    }
    return validatePlugin(*plugin, options);
}

// After several plug-ins: a line for each and the overall result.
void printPluginSummary(const std::vector<PluginRun>& runs, bool strict) {
    std::cout << "\nplug-ins:\n";
    for (const PluginRun& run : runs) {
        // Each plug-in's status is tallied again with the same strict setting as its own summary.
        const std::string status =
            run.loadError ? "ERROR" : statusName(CheckTally(run, strict).overall());
        // A load error names the file itself.
        std::cout << status << std::string(9 - status.size(), ' ')
                  << printable(run.loadError ? *run.loadError : run.path) << '\n';
    }
    std::cout << "overall: " << overallResult(runs, strict) << '\n';
}

int exitCode(const std::vector<PluginRun>& runs, bool strict) {
    const std::string overall = overallResult(runs, strict);
    // ERROR gives 2 and FAILED gives 1; every other overall result gives 0.
    if (overall == "ERROR") return 2;
    return overall == "FAILED" ? 1 : 0;
}

}  // namespace

std::string validateHelp() {
    ValidateWords words;
    // A throwaway ValidateWords is enough, since only the option descriptions go into the help.
    return validateLine(words)->help();
}

int validateCommand(std::span<const std::string> words) {
    ValidateWords given;
    const auto line = validateLine(given);
    line->parse(words);
    const std::vector<std::string>& positionals = line->positionals();
    // --list prints and returns before any plug-in path is read, and refuses a PLUGIN or both
    // formats together.
    if (given.list) {
        if (!positionals.empty()) throw BadInput("validate --list takes no PLUGIN");
        if (given.asJson && given.markdown) {
            throw BadInput("validate --list takes --json or --markdown, not both");
        }
        listChecks(given.asJson     ? ListFormat::Json
                   : given.markdown ? ListFormat::Markdown
                                    : ListFormat::Text);
        return 0;
    }
    // Outside --list, --markdown is refused rather than ignored.
    if (given.markdown) throw BadInput("validate --markdown goes with --list");
    if (positionals.empty()) {
        throw BadInput("modhost validate needs a PLUGIN (modhost validate --help shows how)");
    }
    const ValidateOptions options = optionsFrom(given, line->given("--seed"));
    const std::vector<std::string> paths = pluginPaths(positionals);
    // A folder counts as several even when it holds one plug-in, so its report takes the form for
    // several plug-ins and a load failure is noted instead of thrown.
    const bool several = paths.size() > 1 || isFolder(positionals.front());
    std::ofstream junit;
    if (!given.junit.empty()) {
        // Opened before any check runs, so an unwritable report path fails at once instead of
        // after the whole run.
        junit.open(given.junit);
        if (!junit) throw BadInput("cannot write the JUnit report " + given.junit);
    }

    std::vector<PluginRun> runs;
    for (const std::string& path : paths) {
        // The third argument is true only for a single file, so only then does a load failure
        // throw; one among several is noted.
        runs.push_back(loadAndValidate(path, options, !several));
    }
    if (options.asJson) {
        // The JSON report is written once, after every plug-in; in text mode only several plug-ins
        // get the closing summary.
        writeValidationJsonReport(std::cout, runs,
                                  {options.strict, options.onlyFailed, several, options.seed});
    } else if (several) {
        printPluginSummary(runs, options.strict);
    }
    if (junit.is_open()) {
        writeJUnitReport(junit, runs, options.strict);
        junit.flush();
        // The stream is checked again after flushing, so a failure while writing the report is
        // also bad input.
        if (!junit) throw BadInput("cannot write the JUnit report " + given.junit);
    }
    return exitCode(runs, options.strict);
}
