/*
 * Implements the run command. Options are parsed into RunOptions and turned into steps in the
 * order they were typed, and standard input is read as a script only after the plug-in has loaded.
 * A RunSession starts the instances, planSteps resolves the steps against its pin table, and a
 * StepRunner feeds each planned step to a text or JSON report. With no step options and a terminal
 * on standard input, steps come one line at a time from a prompt instead. The healthy flag
 * collects failures across steps, so later steps still run while exit code 1 is kept, unless a
 * step sets stop.
 */
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>

#include <unistd.h>

#include "command_line/CommandLine.h"
#include "command_line/Commands.h"
#include "loading/ModuleInfo.h"
#include "reports/RunReports.h"
#include "session/PinValueText.h"
#include "session/RunSession.h"
#include "session/RunStep.h"
#include "session/StepRunner.h"
#include "text/BadInput.h"
#include "text/PrintableText.h"

namespace {

// The text printed by the prompt's help command; runInteractive also accepts exit as quit.
constexpr const char* kPromptHelp =
    "PIN=VALUE          set a pin (by name or index) and send its notice\n"
    "@N PIN=VALUE       the same on GUI instance N (1 to 8), created when first named\n"
    "expect PIN=VALUE   check the value a pin holds\n"
    "show               print the pins\n"
    "pins               list the pins and the values they take\n"
    "quit               end (so does end of input)\n";

// What the command line of run asks for.
struct RunOptions {
    // These three lists only tell runCommand whether any step came from options; the steps
    // themselves are read through inOrder.
    std::vector<std::string> sets;
    std::vector<std::string> expectations;
    std::vector<std::string> scripts;
    bool asJson = false;
    bool traced = false;
    bool notifyAtStart = false;
    bool echoEveryWrite = false;
    // Starts at EchoRules' own default, so leaving out --max-depth keeps the session's default.
    int maxDepth = EchoRules{}.maxGeneration;
};

// The command line of run, its options bound to `options`.
std::unique_ptr<CommandLine> runLine(RunOptions& options) {
    auto line = std::make_unique<CommandLine>(
        "run",
        "Usage: modhost run PLUGIN [--set PIN=VALUE]... [--expect PIN=VALUE]... [--script "
        "FILE]...\n"
        "                  [--json] [--trace] [--notify-at-start] [--max-depth N]\n"
        "                  [--echo-every-write] [--config FILE]\n",
        "Runs the module as a host does and sets its pins step by step, printing every\n"
        "pin's value after each step.\n"
        "\n"
        "At start modhost creates a DSP instance, reads its pin table (DSP opcode 6 for\n"
        "pins 0, 1, ... until the module answers 0), sets the sample rate (44100) and the\n"
        "block size (1024), opens it (DSP opcode 0), then creates one GUI instance. It\n"
        "sends no pin-changed notice at start: the GUI pins hold their initial values (a\n"
        "list pin 0 if an item has that value, else its first item's; every other pin\n"
        "0) until a step changes them.\n"
        "\n"
        "The steps are --set, --expect and --script, in the order given. With no step\n"
        "given, the steps come from standard input, or from a prompt when it is a\n"
        "terminal.\n"
        "\n"
        "A step addresses the GUI instance created at start unless it begins with @N\n"
        "and a space, N from 1 to 8: \"@2 In=1\", \"@2 expect Out=1\", --set \"@2 In=1\".\n"
        "GUI instance N is created beside the others when a step first names it (no\n"
        "notice at start), and the host holds its pins' values apart from theirs; all\n"
        "share the one DSP instance. Such a step is printed as \"@2 set In=1\", with\n"
        "the values of that instance's pins.\n",
        "exit codes: 0 done, 1 the module misbehaved or an expectation failed, 2 bad input\n");
    line->addTexts("--set", options.sets, "PIN=VALUE",
                   "set a pin and send its pin-changed notice: a pin by name or\n"
                   "index; a list pin by label or number, a boolean as 0, 1,\n"
                   "true or false");
    line->addTexts("--expect", options.expectations, "PIN=VALUE",
                   "end the run with exit code 1 unless the pin holds VALUE");
    line->addTexts("--script", options.scripts, "FILE",
                   "steps one a line: PIN=VALUE or expect PIN=VALUE, either after\n"
                   "@N and a space for GUI instance N; a # at the start of a\n"
                   "line or after white space begins a comment");
    line->addFlag("--json", options.asJson,
                  "one JSON document: each step's pin values, the notices it\n"
                  "sent, the module's writes and the faults it found");
    line->addFlag("--trace", options.traced,
                  "under each step, every notice, read and write it caused,\n"
                  "in the order they happen");
    line->addFlag("--notify-at-start", options.notifyAtStart,
                  "after creating the GUI instance, send a pin-changed notice\n"
                  "for every pin, in pin order, as a host that refreshes its\n"
                  "GUI does");
    line->addNumber("--max-depth", options.maxDepth, "N",
                    "a write of the module that changes a pin is reported back\n"
                    "with a notice; notices caused by a chain of more than N\n"
                    "(32) writes are not sent, nor more than 256 in one step",
                    1, 1000);
    line->addFlag("--echo-every-write", options.echoEveryWrite,
                  "report back also the writes that leave a value as it was");
    return line;
}

// The steps of the command line and its scripts, in the order given.
std::vector<RunStep> gatherSteps(const CommandLine& line) {
    std::vector<RunStep> steps;
    // inOrder interleaves the three options as typed. With --set A=1 --script f --expect A=1, the
    // steps are A=1, then f's steps, then the expectation.
    for (const auto& [option, value] : line.inOrder({"--set", "--expect", "--script"})) {
        if (option == "--set" || option == "--expect") {
            // Instance 1 is the GUI instance created at start. takeInstance is handed it together
            // with the text, and the text it returns becomes the step.
            int instance = 1;
            const std::string_view text = takeInstance(value, option, instance);
            steps.push_back({option == "--set" ? StepAction::Set : StepAction::Expect,
                             std::string(text), option, instance});
        } else {
            std::ifstream script(value);
            // A script that cannot be opened is bad input, raised before the plug-in is loaded.
            if (!script) throw BadInput("cannot read the script " + value);
            readScript(script, value, steps);
        }
    }
    return steps;
}

void listPins(const std::vector<PinInfo>& pins) {
    // The prompt's pins command: index, name and the values acceptedValues gives for each pin.
    for (const PinInfo& pin : pins) {
        std::cout << "  " << pin.index << "  " << printable(pin.displayName()) << ": "
                  << printable(acceptedValues(pin)) << '\n';
    }
}

// The prompt: one step or command a line, errors reported and the prompt kept.
bool runInteractive(RunSession& run, StepRunner& runner, RunReport& report) {
    // healthy can only turn false. Each step's result is and-ed in, and a rejected line leaves it
    // as it was.
    bool healthy = true;
    std::cout << "type PIN=VALUE to set a pin, help for more\n";
    for (;;) {
        std::cout << "modhost> " << std::flush;
        std::string line;
        // End of input ends the prompt as quit does, with a newline so that the shell's prompt
        // starts on its own line.
        if (!std::getline(std::cin, line)) {
            std::cout << '\n';
            return healthy;
        }
        // Comments are stripped first, so a line holding only a comment is skipped like an empty
        // one.
        const std::string_view command = withoutComment(line);
        if (command.empty()) continue;
        if (command == "quit" || command == "exit") return healthy;
        if (command == "help") {
            std::cout << kPromptHelp;
        } else if (command == "pins") {
            listPins(run.pins());
        } else if (command == "show") {
            StepRecord now;
            // A step with no action, labelled "now", makes the report print the current pin
            // values.
            now.label = "now";
            report.step(now);
        } else {
            try {
                // Each line is read and planned alone against the current pins. A bad line goes to
                // standard error, and the prompt continues.
                const auto step = readStepLine(command, "standard input");
                bool stop = false;  // a failed expectation is reported; the prompt stays
                // runner.run stands before &&, so the step runs even after an earlier failure.
                healthy = runner.run(planStep(run.pins(), *step), stop) && healthy;
            } catch (const BadInput& error) {
                std::cerr << "modhost: " << error.what() << '\n';
            }
        }
    }
}

std::vector<PinSetting> settingsOf(const std::vector<PlannedStep>& steps) {
    std::vector<PinSetting> settings;
    // Only the settings, in step order, for the text report.
    for (const PlannedStep& planned : steps) settings.push_back(planned.setting);
    return settings;
}

std::size_t labelWidth(const std::vector<PlannedStep>& steps) {
    std::size_t width = 0;
    // The widest step label: labels of 6 and 11 characters give 11, which the text report aligns
    // on.
    for (const PlannedStep& planned : steps) width = std::max(width, planned.label().size());
    return width;
}

}  // namespace

std::string runHelp() {
    RunOptions options;
    return runLine(options)->help();
}

int runCommand(std::span<const std::string> words) {
    RunOptions options;
    const auto line = runLine(options);
    line->parse(words);
    const std::string path = line->onePositional("PLUGIN");
    const bool asJson = options.asJson;
    EchoRules echo;
    echo.everyWrite = options.echoEveryWrite;
    echo.maxGeneration = options.maxDepth;
    std::vector<RunStep> steps = gatherSteps(*line);
    // This tests the option lists, not the gathered steps, so a script holding no steps still
    // counts as given and standard input is not read.
    const bool fromOptions =
        !options.sets.empty() || !options.expectations.empty() || !options.scripts.empty();
    // A terminal on standard input means a prompt, but only when no step option was given.
    const bool interactive = !fromOptions && isatty(STDIN_FILENO) == 1;
    // JSON needs a fixed set of steps; this is rejected before the plug-in is loaded.
    if (interactive && asJson) {
        throw BadInput("run --json needs its steps from options, a script or standard input");
    }
    const auto plugin = loadPlugin(path);
    requireExports(*plugin);
    // steps is still empty here, so standard input supplies every step.
    if (!fromOptions && !interactive) readScript(std::cin, "standard input", steps);

    const ModuleInfo module = readModuleInfo(plugin->getModuleProperties());
    RunSession run(*plugin, echo, std::cerr);
    // The session was given std::cerr, so a failed start ends the run with exit code 1 and no
    // report.
    if (!run.start()) return 1;
    // Planning waits for start, because pin names resolve against the table the DSP instance
    // reported.
    const std::vector<PlannedStep> planned = planSteps(run.pins(), steps);

    const PinValues values = run.values();
    // The report is seeded with the pins' initial values before any step runs.
    const auto report =
        asJson ? makeJsonReport(std::cout, values, path)
               : makeTextReport(std::cout, values, labelWidth(planned), settingsOf(planned));
    StepRunner runner(run, *report, options.traced);
    report->begin(module.displayName.value_or("(no name)"));
    // runner.start runs first, and its result begins the healthy chain.
    bool healthy = runner.start(options.notifyAtStart);
    if (interactive) {
        healthy = runInteractive(run, runner, *report) && healthy;
    } else {
        for (const PlannedStep& step : planned) {
            bool stop = false;
            healthy = runner.run(step, stop) && healthy;
            // stop ends the loop after the current step; report->end still runs and reports
            // healthy.
            if (stop) break;
        }
    }
    report->end(healthy);
    return healthy ? 0 : 1;
}

const Command kRunCommand = {
    "run",
    runCommand,
    runHelp,
    true,
    "modhost run PLUGIN [--set PIN=VALUE]... [--expect PIN=VALUE]... [--script FILE]...",
    "creates a DSP and a GUI instance and sets pins step by step,\n"
    "printing the pins after each step"};
