// Several DSP and GUI instances live at once, each running a script of its
// own, the scripts' steps interleaved; each instance must answer and send
// exactly what it does alone with the same script.
//
// "Alone" must not depend on history: a static of the plug-in keeps what an
// earlier instance left in it. So each instance's run alone happens in a
// child process started before any of the instances exists (forked, or
// loading the plug-in afresh), and every run, alone or interleaved, starts
// from the same library state.
#include <cstdint>
#include <string>
#include <vector>

#include "text/SeededRandom.h"
#include "validation/IsolatedCheck.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"
#include "validation/checks/InstanceScripts.h"

using namespace qk;

namespace {

constexpr int kIndependentGuis = 3;
constexpr int kIndependentDsps = 2;
constexpr int kStepsPerScript = 10;
// Fixed, so that every run of the check gives the same scripts.
constexpr std::uint64_t kScriptSeed = 0x1DE9E7DE7;

struct Turn {
    std::size_t instance;
    std::size_t step;
};

// Every script's steps, interleaved in an order the seed chooses; each
// script's own steps stay in their order.
std::vector<Turn> interleaving(const std::vector<InstanceScript>& scripts) {
    SeededRandom random(kScriptSeed + 1);
    std::vector<std::size_t> next(scripts.size(), 0);
    std::vector<Turn> turns;
    for (;;) {
        std::vector<std::size_t> waiting;
        for (std::size_t i = 0; i < scripts.size(); ++i) {
            if (next[i] < scripts[i].steps.size()) waiting.push_back(i);
        }
        if (waiting.empty()) return turns;
        const std::size_t chosen = random.pick(std::span<const std::size_t>(waiting));
        turns.push_back({chosen, next[chosen]++});
    }
}

// Every script's steps in the order of `turns`, in one session, each
// instance's record apart.
std::vector<ScriptRecord> runInterleaved(const Plugin& plugin, const CheckSettings& settings,
                                         const std::vector<PinInfo>& pins,
                                         const std::vector<InstanceScript>& scripts,
                                         const std::vector<Turn>& turns) {
    std::vector<ScriptRecord> seen(scripts.size());
    ScriptSession run(plugin, settings, pins);
    std::vector<void*> records(scripts.size(), nullptr);
    for (const Turn& turn : turns) {
        const InstanceScript& script = scripts[turn.instance];
        const ScriptStep& step = script.steps[turn.step];
        reportProgress(script.name + " runs its step " + std::to_string(turn.step + 1) + ", " +
                       scriptStepText(step, pins) + ", among the others");
        seen[turn.instance].push_back(run.perform(records[turn.instance], script, step));
    }
    return seen;
}

// "GUI instance 2's step 4, pin 0 (In) set to 1 with its notice".
std::string turnText(const std::vector<InstanceScript>& scripts, const Turn& turn,
                     const std::vector<PinInfo>& pins) {
    const InstanceScript& script = scripts[turn.instance];
    return script.name + "'s step " + std::to_string(turn.step + 1) + ", " +
           scriptStepText(script.steps[turn.step], pins);
}

// The report of the turn at `t`, whose step differs from the run alone:
// what differs, and the other instance whose step came just before.
std::string differenceText(const std::vector<InstanceScript>& scripts,
                           const std::vector<Turn>& turns, std::size_t t,
                           const std::vector<PinInfo>& pins, const StepLines& seen,
                           const StepLines& alone) {
    const Turn& turn = turns[t];
    std::string message = scripts[turn.instance].name + " differs from its run alone at its step " +
                          std::to_string(turn.step + 1) + ", " +
                          scriptStepText(scripts[turn.instance].steps[turn.step], pins) + ": " +
                          firstLineDifference(seen, alone);
    for (std::size_t before = t; before-- > 0;) {
        if (turns[before].instance == turn.instance) continue;
        return message + "; it came after " + turnText(scripts, turns[before], pins);
    }
    return message;
}

}  // namespace

namespace {

CheckResult checkInstancesIndependent(const Plugin& plugin, const CheckSettings& settings) {
    Findings findings;
    std::vector<PinInfo> pins;
    {
        HostSession session(plugin, settings.echo);
        pins = pinTableOf(session).pins;
    }
    const std::vector<InstanceScript> scripts =
        makeInstanceScripts(pins, kIndependentGuis, kIndependentDsps, kStepsPerScript, kScriptSeed);

    const std::vector<AloneRun> alone = runScriptsAlone(plugin, settings, pins, scripts);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (!alone[i].finished) findings.fail(scripts[i].name + ": " + alone[i].why);
    }

    const std::vector<Turn> turns = interleaving(scripts);
    const std::vector<ScriptRecord> seen = runInterleaved(plugin, settings, pins, scripts, turns);

    // Each instance's first difference, in the order the interleaved run met them.
    std::vector<bool> reported(scripts.size(), false);
    for (std::size_t t = 0; t < turns.size(); ++t) {
        const Turn& turn = turns[t];
        if (!alone[turn.instance].finished || reported[turn.instance]) continue;
        const StepLines& seenLines = seen[turn.instance][turn.step];
        const StepLines& aloneLines = alone[turn.instance].record[turn.step];
        if (seenLines == aloneLines) continue;
        reported[turn.instance] = true;
        findings.fail(differenceText(scripts, turns, t, pins, seenLines, aloneLines));
    }
    return findings.result();
}

}  // namespace

const CheckRegistration kInstancesIndependentCheck{
    {.name = "instances-independent",
     .description = "DSP and GUI instances living at once, their steps interleaved, each answer "
                    "and send what each does alone with the same steps",
     .runOrder = 200,
     .needs = NeededExports::MakeModule,
     .run = checkInstancesIndependent,
     .failureMeans =
         "An instance answered or sent something else with other instances alive and working "
         "beside it than it does alone with the same steps: the instances share state, such as "
         "a static counter, a last value cached for all of them, or a buffer one instance frees "
         "while another uses it. The message names the instance, its first step that differs, "
         "what it did there and alone, and the other instance whose step came just before.",
     .fix = "Keep every value an instance changes in a member of its class, not in a static or "
            "global variable. What the library keeps for all instances must be constant once "
            "made, or belong to the interface (the shared pin accessor, the DSP opcode 13 "
            "record); take the value you need from it at once."}};
