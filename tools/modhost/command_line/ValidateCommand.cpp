/*
 * Implements the validate command. Its words are parsed into ValidateWords; --list prints the
 * check list and returns early, and otherwise the words become ValidationOptions for
 * validatePlugins. Results fan out through ValidationReports to a report that writes load errors
 * on standard error, the text or JSON report on standard output, and a JUnit report when a file is
 * named. The exit code comes from overallResult over every plug-in run: ERROR gives 2, FAILED
 * gives 1, and any other word gives 0. Bad arguments throw BadInput, as do a JUnit file that
 * cannot be opened and one whose stream is bad after the run.
 */
#include <chrono>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "command_line/CommandLine.h"
#include "command_line/Commands.h"
#include "command_line/PlatformProcess.h"
#include "loading/PluginPaths.h"
#include "reports/CheckList.h"
#include "reports/JUnitReport.h"
#include "reports/ValidationJsonReport.h"
#include "reports/ValidationTextReport.h"
#include "text/BadInput.h"
#include "validation/CheckTally.h"
#include "validation/Validator.h"

namespace {

// Generous enough for a check under an emulator, short enough to find a hang.
constexpr int kDefaultTimeoutSeconds = 5;
// The upper bound for --timeout; the lower bound is 1.
constexpr int kMaxTimeoutSeconds = 600;
// The upper bound for --repeat; the lower bound is 1.
constexpr int kMaxRepeat = 100000;

// Each option may be given several times, and each value may hold commas, so "a,b" and "c" give a,
// b and c.
std::vector<std::string> patterns(const std::vector<std::string>& values) {
    std::vector<std::string> all;
    for (const std::string& value : values) {
        for (std::string& pattern : splitCommas(value)) all.push_back(std::move(pattern));
    }
    return all;
}

// The words of the command line, as given.
struct ValidateWords {
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    std::vector<std::string> reservedVendors;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    // Read only when --seed was given. optionsFrom asks the line whether the option appeared, so
    // an explicit --seed 0 is used as given.
    std::uint64_t givenSeed = 0;
    int repeat = 1;
    // Left empty, no JUnit report is written.
    std::string junit;
    bool list = false;
    bool markdown = false;
    bool splitThreads = false;
    bool inProcess = false;
    bool echoEveryWrite = false;
    bool notifyAtStart = false;
    bool onlyFailed = false;
    bool strict = false;
    bool asJson = false;
};

// The command line of validate, its options bound to `words`.
std::unique_ptr<CommandLine> validateLine(ValidateWords& words) {
    auto line = std::make_unique<CommandLine>(
        "validate",
        "Usage: modhost validate PLUGIN|FOLDER... [--json] [--junit FILE] [--strict]\n"
        "                        [--only-failed] [--include CHECKS] [--exclude CHECKS]\n"
        "                        [--timeout SECONDS] [--seed N] [--repeat N] [--split-threads]\n"
        "                        [--in-process] [--echo-every-write] [--notify-at-start]\n"
        "                        [--reserved-vendor VENDORS] [--config FILE]\n"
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
    line->addFlag("--echo-every-write", words.echoEveryWrite,
                  "model a host that reports back every write of the module\n"
                  "with a notice, also one that leaves the value as it was\n"
                  "(as modhost run --echo-every-write)");
    line->addFlag("--notify-at-start", words.notifyAtStart,
                  "model a host that tells a new GUI instance of every pin,\n"
                  "in pin order, as it refreshes its GUI (as modhost run\n"
                  "--notify-at-start)");
    line->addTexts("--reserved-vendor", words.reservedVendors, "VENDORS",
                   "vendors the plug-in's author is not: placeholder-texts\n"
                   "warns of a display name or identifier that begins with\n"
                   "one (the kit's projects give QK, its own plug-ins' vendor)");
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
    // Two draws: the first is shifted into the high 32 bits, and the second is xor-ed into the low
    // bits.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

ValidationOptions optionsFrom(const ValidateWords& words, bool seedGiven) {
    ValidationOptions options;
    // Include and exclude are both split at commas before selectChecks, and the reserved vendors
    // are split the same way below.
    options.checks = selectChecks(patterns(words.include), patterns(words.exclude));
    options.timeout = std::chrono::seconds(words.timeoutSeconds);
    // Drawn once here, so every plug-in validated in this run shares the same seed.
    options.seed = seedGiven ? words.givenSeed : freshSeed();
    options.repeat = words.repeat;
    options.splitThreads = words.splitThreads;
    options.inProcess = words.inProcess;
    options.echoEveryWrite = words.echoEveryWrite;
    options.notifyAtStart = words.notifyAtStart;
    options.reservedVendors = patterns(words.reservedVendors);
    return options;
}

// A file among several that could not be loaded: why, on standard error,
// beside the reports' "ERROR" for it.
class LoadErrorsOnStandardError final : public ValidationReport {
public:
    void pluginNotLoaded(const PluginRun& run) override {
        // Prints the run's loadError, or a fixed text when it has none.
        std::cerr << "modhost: " << run.loadError.value_or("cannot be loaded") << '\n';
    }
};

int exitCode(const std::vector<PluginRun>& runs, bool strict) {
    const std::string overall = overallResult(runs, strict);
    // Maps the overall word to the exit codes in the help: ERROR gives 2, FAILED gives 1, and any
    // other word gives 0.
    if (overall == "ERROR") return 2;
    return overall == "FAILED" ? 1 : 0;
}

}  // namespace

std::string validateHelp() {
    ValidateWords words;
    return validateLine(words)->help();
}

int validateCommand(std::span<const std::string> words) {
    ValidateWords given;
    const auto line = validateLine(given);
    line->parse(words);
    const std::vector<std::string>& positionals = line->positionals();
    // --list is settled before the plug-in arguments: it refuses positionals and refuses --json
    // together with --markdown, then prints without loading anything.
    if (given.list) {
        if (!positionals.empty()) throw BadInput("validate --list takes no PLUGIN");
        if (given.asJson && given.markdown) {
            throw BadInput("validate --list takes --json or --markdown, not both");
        }
        // --json and --markdown cannot both be set here, so the order of the tests picks the one
        // given, and plain text when neither is.
        writeCheckList(std::cout, given.asJson     ? CheckListFormat::Json
                                  : given.markdown ? CheckListFormat::Markdown
                                                   : CheckListFormat::Text);
        return 0;
    }
    // Without --list, --markdown is an error and is never silently ignored.
    if (given.markdown) throw BadInput("validate --markdown goes with --list");
    if (positionals.empty()) {
        throw BadInput("modhost validate needs a PLUGIN (modhost validate --help shows how)");
    }
    // The seed counts as given only if --seed appeared on the line.
    const ValidationOptions options = optionsFrom(given, line->given("--seed"));
    // Installed before any plug-in code can run in this process.
    if (options.inProcess) reportInProcessCrashes();
    const std::vector<std::string> paths = pluginPaths(positionals);
    // A single folder counts as several even when it holds one file, so the report's shape depends
    // on how the plug-ins were named, not only on their number.
    const bool several = paths.size() > 1 || isFolder(positionals.front());
    std::ofstream junitFile;
    // The file is opened before any check runs, so an unwritable path fails as bad input at once.
    if (!given.junit.empty()) {
        junitFile.open(given.junit);
        if (!junitFile) throw BadInput("cannot write the JUnit report " + given.junit);
    }

    ValidationReports reports;
    LoadErrorsOnStandardError loadErrors;
    reports.add(loadErrors);
    // Both reports are built but only one is added; the JSON report also carries the seed.
    ValidationJsonReport json(std::cout, {given.strict, given.onlyFailed, several, options.seed});
    ValidationTextReport text(std::cout, {given.strict, given.onlyFailed, several});
    // The cast gives the conditional's two branches one common type, a ValidationReport reference.
    reports.add(given.asJson ? static_cast<ValidationReport&>(json) : text);
    JUnitReport junit(junitFile, given.strict);
    // junit is built even over an unopened stream, but it is added only when the file opened.
    if (junitFile.is_open()) reports.add(junit);

    // Every report is fed during the run, and the returned runs decide the exit code.
    const std::vector<PluginRun> runs = validatePlugins(paths, options, !several, reports);
    // A write failure during the run shows only in the stream's state afterwards; it turns a
    // finished run into bad input.
    if (junitFile.is_open() && !junitFile) {
        throw BadInput("cannot write the JUnit report " + given.junit);
    }
    return exitCode(runs, given.strict);
}

// validate runs the plug-in in child processes of its own and reports their crashes.
const Command kValidateCommand = {
    "validate",
    validateCommand,
    validateHelp,
    false,
    "modhost validate PLUGIN|FOLDER... [options]\nmodhost validate --list [--json]",
    "runs the checks every plug-in must pass, each in its own\n"
    "process. A check PASSED, FAILED, CRASHED, was SKIPPED, or gave\n"
    "a WARNING: legal, but it looks like a mistake; --strict makes\n"
    "warnings fail the run"};
