// Instances of one plug-in live at once, and each must answer and send
// exactly what it does alone with the same steps: whatever one instance
// changes belongs to it. Shared state hides in many shapes (a last value
// kept in a static to see a change, a static that matters for some values
// only, one set by the first instance and read by those made later), so
// the check runs instances in several shapes, for more than one seed:
//
// - lockstep: three GUI instances run the same script, one step each in
//   turn, so that the value one instance saw last is the value the next
//   one sees now;
// - one after another: the same script, each instance made after the one
//   before has run and closed;
// - mixed: GUI and DSP instances with scripts of their own, their steps
//   interleaved as the seed chooses.
//
// Pin values are mostly ones the pins take (each list item, a range's
// bounds and inside it, 0 and 1), sometimes ones they do not.
//
// "Alone" must not depend on history: a static of the plug-in keeps what an
// earlier instance left in it. So every run, alone or among others, starts
// from the library's state as loaded (FreshRuns.h). A difference is shrunk
// to the fewest instances and steps that still show it, and reported with
// a script for `modhost run` that replays it.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "session/PinValueText.h"
#include "text/SeededRandom.h"
#include "validation/IsolatedCheck.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"
#include "validation/checks/InstanceScripts.h"

using namespace qk;

namespace {

constexpr int kSameScriptInstances = 3;
constexpr int kSameScriptSteps = 12;
constexpr int kMixedGuis = 3;
constexpr int kMixedDsps = 2;
constexpr int kMixedSteps = 10;
// Fixed, so that every run of the check gives the same scenarios.
constexpr std::array<std::uint64_t, 2> kSeeds = {0x1DE9E7DE7, 0x5CA1AB1E};
// Rounds of shrinking at most; each runs its candidates at once.
constexpr int kMaxShrinkRounds = 40;

enum class Shape { Lockstep, OneAfterAnother, Mixed };

const char* shapeText(Shape shape) {
    switch (shape) {
        case Shape::Lockstep:
            return "the lockstep run";
        case Shape::OneAfterAnother:
            return "the run of one instance after another";
        case Shape::Mixed:
            break;
    }
    return "the mixed run";
}

struct Trial {
    Shape shape;
    std::size_t scriptSet;  // which of kSeeds made its scripts, from 1
    Scenario scenario;
};

// `count` GUI instances with the same script, named in order.
std::vector<InstanceScript> copies(const InstanceScript& script, int count) {
    std::vector<InstanceScript> scripts;
    for (int n = 1; n <= count; ++n) {
        scripts.push_back(script);
        scripts.back().name = "GUI instance " + std::to_string(n);
    }
    return scripts;
}

// One step of each script in turn; the scripts have the same length.
std::vector<Turn> roundRobin(const std::vector<InstanceScript>& scripts) {
    std::vector<Turn> turns;
    for (std::size_t step = 0; step < scripts.front().steps.size(); ++step) {
        for (std::size_t i = 0; i < scripts.size(); ++i) turns.push_back({i, step});
    }
    return turns;
}

// Every script's steps, interleaved in an order the seed chooses; each
// script's own steps stay in their order.
std::vector<Turn> interleaving(const std::vector<InstanceScript>& scripts, std::uint64_t seed) {
    SeededRandom random(seed + 1);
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

std::vector<Trial> trials(const std::vector<PinInfo>& pins) {
    std::vector<Trial> all;
    for (std::size_t set = 1; set <= kSeeds.size(); ++set) {
        const std::uint64_t seed = kSeeds[set - 1];
        const InstanceScript shared =
            makeInstanceScripts(pins, 1, 0, kSameScriptSteps, seed, ScriptValues::Drawn).front();
        const std::vector<InstanceScript> same = copies(shared, kSameScriptInstances);
        all.push_back({Shape::Lockstep, set, {same, roundRobin(same)}});
        all.push_back({Shape::OneAfterAnother, set, {same, oneAfterAnother(same)}});
        std::vector<InstanceScript> mixed = makeInstanceScripts(
            pins, kMixedGuis, kMixedDsps, kMixedSteps, seed + 2, ScriptValues::Drawn);
        std::vector<Turn> turns = interleaving(mixed, seed);
        all.push_back({Shape::Mixed, set, {std::move(mixed), std::move(turns)}});
    }
    return all;
}

// ---- comparing a run among others with the runs alone ----

// What makes two scripts run alike: the side and the steps, not the name.
std::string scriptKey(const InstanceScript& script) {
    std::string key = script.side == Side::Gui ? "G" : "D";
    for (const ScriptStep& step : script.steps) {
        key += std::to_string(static_cast<int>(step.kind)) + "," + std::to_string(step.pin) + "," +
               std::to_string(step.word) + ";";
    }
    return key;
}

struct Difference {
    std::size_t turn;  // where it showed; the scenario's turn count for a run that ended early
    std::string text;
};

// "GUI instance 2's step 4, pin 0 (In) set to 1 with its notice".
std::string turnText(const Scenario& scenario, const Turn& turn, const std::vector<PinInfo>& pins) {
    const InstanceScript& script = scenario.scripts[turn.instance];
    return script.name + "'s step " + std::to_string(turn.step + 1) + ", " +
           scriptStepText(script.steps[turn.step], pins);
}

// The first step of the scenario at which an instance did otherwise than
// alone, and the other instance whose step came just before it.
std::optional<Difference> firstDifference(const Scenario& scenario, const ScenarioRun& seen,
                                          const std::vector<const ScriptRecord*>& alone,
                                          const std::vector<PinInfo>& pins) {
    if (!seen.finished) {
        return Difference{scenario.turns.size(), "the run among others " + seen.why +
                                                     ", which no instance's run alone did"};
    }
    for (std::size_t t = 0; t < scenario.turns.size(); ++t) {
        const Turn& turn = scenario.turns[t];
        const StepLines& seenLines = seen.records[turn.instance][turn.step];
        const StepLines& aloneLines = (*alone[turn.instance])[turn.step];
        if (seenLines == aloneLines) continue;
        const InstanceScript& script = scenario.scripts[turn.instance];
        std::string text = script.name + " differs from its run alone at its step " +
                           std::to_string(turn.step + 1) + ", " +
                           scriptStepText(script.steps[turn.step], pins) + ": " +
                           firstLineDifference(seenLines, aloneLines);
        for (std::size_t before = t; before-- > 0;) {
            if (scenario.turns[before].instance == turn.instance) continue;
            text += "; it came after " + turnText(scenario, scenario.turns[before], pins);
            break;
        }
        return Difference{t, text};
    }
    return std::nullopt;
}

// Runs scenarios and their instances alone, every run from a fresh state.
class Comparison {
public:
    Comparison(const Plugin& plugin, const CheckSettings& settings,
               const std::vector<PinInfo>& pins)
        : plugin_(plugin), settings_(settings), pins_(pins) {}

    // Each scenario's first difference from its runs alone (none: it ran as
    // alone, or a run alone did not finish, which `aloneProblems` tells).
    std::vector<std::optional<Difference>> differences(const std::vector<Scenario>& scenarios) {
        std::vector<Scenario> runs = scenarios;
        std::map<std::string, std::size_t> aloneIndex;
        for (const Scenario& scenario : scenarios) {
            for (const InstanceScript& script : scenario.scripts) {
                const auto [at, added] = aloneIndex.try_emplace(scriptKey(script), runs.size());
                if (added) runs.push_back({{script}, oneAfterAnother({script})});
            }
        }
        const std::vector<ScenarioRun> results = runScenariosFresh(plugin_, settings_, pins_, runs);
        std::vector<std::optional<Difference>> found(scenarios.size());
        for (std::size_t s = 0; s < scenarios.size(); ++s) {
            std::vector<const ScriptRecord*> alone;
            bool comparable = true;
            for (const InstanceScript& script : scenarios[s].scripts) {
                const ScenarioRun& run = results[aloneIndex.at(scriptKey(script))];
                if (!run.finished) {
                    aloneCrashed_ = aloneCrashed_ || run.crashed;
                    aloneProblems_.push_back(script.name + ": its run alone " + run.why);
                    comparable = false;
                    break;
                }
                alone.push_back(&run.records.front());
            }
            if (comparable) found[s] = firstDifference(scenarios[s], results[s], alone, pins_);
        }
        return found;
    }

    const std::vector<std::string>& aloneProblems() const { return aloneProblems_; }
    // Whether the plug-in crashed in a run alone.
    bool aloneCrashed() const { return aloneCrashed_; }

private:
    const Plugin& plugin_;
    const CheckSettings& settings_;
    const std::vector<PinInfo>& pins_;
    std::vector<std::string> aloneProblems_;
    bool aloneCrashed_ = false;
};

// ---- shrinking ----

// The scenario with only the turns `keep` marks; an instance left without
// a turn goes, and the instances are named again in the order they are
// made ("GUI instance 1" first), as a script of `modhost run` numbers them.
Scenario keeping(const Scenario& scenario, const std::vector<bool>& keep) {
    std::vector<std::vector<std::size_t>> keptSteps(scenario.scripts.size());
    for (std::size_t t = 0; t < scenario.turns.size(); ++t) {
        if (keep[t]) keptSteps[scenario.turns[t].instance].push_back(scenario.turns[t].step);
    }
    std::vector<std::size_t> newIndex(scenario.scripts.size(), SIZE_MAX);
    Scenario kept;
    int guis = 0;
    int dsps = 0;
    for (std::size_t t = 0; t < scenario.turns.size(); ++t) {
        if (!keep[t]) continue;
        const std::size_t old = scenario.turns[t].instance;
        if (newIndex[old] == SIZE_MAX) {
            newIndex[old] = kept.scripts.size();
            InstanceScript script = scenario.scripts[old];
            const bool gui = script.side == Side::Gui;
            script.name = std::string(gui ? "GUI" : "DSP") + " instance " +
                          std::to_string(gui ? ++guis : ++dsps);
            script.steps.clear();
            for (const std::size_t step : keptSteps[old]) {
                script.steps.push_back(scenario.scripts[old].steps[step]);
            }
            kept.scripts.push_back(std::move(script));
        }
        std::size_t position = 0;
        while (keptSteps[old][position] != scenario.turns[t].step) ++position;
        kept.turns.push_back({newIndex[old], position});
    }
    return kept;
}

bool isCreation(const Scenario& scenario, const Turn& turn) {
    return scenario.scripts[turn.instance].steps[turn.step].kind == ScriptStep::Kind::Create;
}

// Without the given instance's turns.
Scenario withoutInstance(const Scenario& scenario, std::size_t instance) {
    std::vector<bool> keep(scenario.turns.size());
    for (std::size_t t = 0; t < keep.size(); ++t) keep[t] = scenario.turns[t].instance != instance;
    return keeping(scenario, keep);
}

// The turns up to the one where the difference showed: what follows it
// cannot have caused it.
Scenario upTo(const Scenario& scenario, std::size_t turn) {
    std::vector<bool> keep(scenario.turns.size(), false);
    for (std::size_t t = 0; t <= turn && t < keep.size(); ++t) keep[t] = true;
    return keeping(scenario, keep);
}

struct Case {
    Scenario scenario;
    Difference difference;
    bool stoppedEarly = false;  // shrinking ran out of time: a smaller case may exist
};

using Clock = std::chrono::steady_clock;

// Of the candidates, the first that still shows a difference.
std::optional<Case> firstFailing(Comparison& comparison, const std::vector<Scenario>& candidates) {
    if (candidates.empty()) return std::nullopt;
    const std::vector<std::optional<Difference>> found = comparison.differences(candidates);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (found[i]) return Case{candidates[i], *found[i]};
    }
    return std::nullopt;
}

// Fewer instances, then fewer steps (delta debugging over the turns that
// are no creation), while a difference still shows; no round starts after
// `deadline`, so that a slow machine reports a larger case rather than none.
Case shrink(Comparison& comparison, Case found, Clock::time_point deadline) {
    int rounds = 0;
    // Asked only when a round is to run: stopping then may leave a smaller case unfound.
    const auto outOfTime = [&] {
        found.stoppedEarly = Clock::now() >= deadline;
        return found.stoppedEarly;
    };
    found.scenario = upTo(found.scenario, found.difference.turn);
    while (rounds++ < kMaxShrinkRounds && found.scenario.scripts.size() > 1) {
        if (outOfTime()) return found;
        std::vector<Scenario> candidates;
        for (std::size_t i = 0; i < found.scenario.scripts.size(); ++i) {
            candidates.push_back(withoutInstance(found.scenario, i));
        }
        const std::optional<Case> smaller = firstFailing(comparison, candidates);
        if (!smaller) break;
        found = *smaller;
        found.scenario = upTo(found.scenario, found.difference.turn);
    }
    std::size_t chunks = 2;
    while (rounds++ < kMaxShrinkRounds) {
        std::vector<std::size_t> removable;
        for (std::size_t t = 0; t < found.scenario.turns.size(); ++t) {
            if (!isCreation(found.scenario, found.scenario.turns[t])) removable.push_back(t);
        }
        if (removable.empty()) break;
        if (outOfTime()) break;
        chunks = std::min(chunks, removable.size());
        std::vector<Scenario> candidates;
        for (std::size_t c = 0; c < chunks; ++c) {
            std::vector<bool> keep(found.scenario.turns.size(), true);
            const std::size_t begin = removable.size() * c / chunks;
            const std::size_t end = removable.size() * (c + 1) / chunks;
            for (std::size_t r = begin; r < end; ++r) keep[removable[r]] = false;
            candidates.push_back(keeping(found.scenario, keep));
        }
        if (const std::optional<Case> smaller = firstFailing(comparison, candidates)) {
            found = *smaller;
            found.scenario = upTo(found.scenario, found.difference.turn);
            chunks = std::max<std::size_t>(chunks - 1, 2);
        } else if (chunks < removable.size()) {
            chunks = std::min(chunks * 2, removable.size());
        } else {
            break;
        }
    }
    return found;
}

// ---- the report ----

// How a script of `modhost run` names the pin: by name, or by index where
// the name could not be read back (none, blank, or holding = # or space).
std::string replayPinName(const PinInfo& pin) {
    const bool readable =
        pin.name && !pin.name->empty() && pin.name->find_first_of("=# \t@") == std::string::npos;
    return readable ? *pin.name : std::to_string(pin.index);
}

std::string stepCountText(std::size_t count, const char* one) {
    return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// Reports the case; answers the lines of its replay script, which go into
// the report as they are (Findings would fold two equal lines into one).
std::vector<std::string> reportCase(const Case& found, const Trial& trial, const Plugin& plugin,
                                    const std::vector<PinInfo>& pins, Findings& findings) {
    findings.fail(found.difference.text);
    const Scenario& scenario = found.scenario;
    std::string steps;
    std::size_t stepCount = 0;
    bool replayable = true;
    std::vector<std::string> replay;
    for (const Turn& turn : scenario.turns) {
        const InstanceScript& script = scenario.scripts[turn.instance];
        const ScriptStep& step = script.steps[turn.step];
        steps += (steps.empty() ? "" : "; ") + script.name + ": " + scriptStepText(step, pins);
        if (step.kind == ScriptStep::Kind::Create) continue;
        ++stepCount;
        if (script.side != Side::Gui) replayable = false;
        const std::string instance = "@" + script.name.substr(script.name.rfind(' ') + 1) + " ";
        if (step.kind == ScriptStep::Kind::SetPin) {
            const PinInfo& pin = pins[static_cast<std::size_t>(step.pin)];
            replay.push_back(instance + replayPinName(pin) + "=" + formatPinValue(pin, step.word));
        } else if (step.kind == ScriptStep::Kind::Close) {
            replay.push_back("# " + script.name + " is closed here: modhost run keeps it open");
        }
    }
    findings.fail(std::string(found.stoppedEarly
                                  ? "the smallest case found before half the check's time "
                                    "limit (--timeout) ran out"
                                  : "the smallest case found") +
                  ", from " + std::string(shapeText(trial.shape)) + " of script set " +
                  std::to_string(trial.scriptSet) + " of " + std::to_string(kSeeds.size()) + ": " +
                  stepCountText(scenario.scripts.size(), "instance") + ", " +
                  stepCountText(stepCount, "step") + ": " + steps);
    if (!replayable) return {};
    findings.fail("to replay it: modhost run " + plugin.path() +
                  " --script FILE, FILE holding the lines below (and its run alone: one "
                  "instance's lines alone, as @1)");
    for (std::string& line : replay) line.insert(0, "    ");
    return replay;
}

CheckResult checkInstancesIndependent(const Plugin& plugin, const CheckSettings& settings) {
    // Shrinking may take half the check's time limit; in process, all it needs.
    const Clock::time_point shrinkDeadline =
        settings.timeLimitMs == 0
            ? Clock::time_point::max()
            : Clock::now() + std::chrono::milliseconds(settings.timeLimitMs / 2);
    Findings findings;
    std::vector<PinInfo> pins;
    {
        HostSession session(plugin, settings.echo);
        pins = pinTableOf(session).pins;
    }
    const std::vector<Trial> all = trials(pins);
    std::vector<Scenario> scenarios;
    for (const Trial& trial : all) scenarios.push_back(trial.scenario);
    reportProgress("instances run among others, in " + std::to_string(all.size()) + " scenarios");

    Comparison comparison(plugin, settings, pins);
    const std::vector<std::optional<Difference>> found = comparison.differences(scenarios);
    for (const std::string& problem : comparison.aloneProblems()) findings.fail(problem);
    std::vector<std::string> replay;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!found[i]) continue;
        reportProgress("a difference in " + std::string(shapeText(all[i].shape)) +
                       ", shrunk to its smallest case");
        replay = reportCase(shrink(comparison, {all[i].scenario, *found[i]}, shrinkDeadline),
                            all[i], plugin, pins, findings);
        break;
    }
    CheckResult result = findings.result();
    result.details.insert(result.details.end(), replay.begin(), replay.end());
    // The plug-in crashed with an instance alone, in a process of the check's.
    if (comparison.aloneCrashed()) result.status = CheckStatus::Crashed;
    return result;
}

}  // namespace

const CheckRegistration kInstancesIndependentCheck{
    {.name = "instances-independent",
     .description = "DSP and GUI instances living at once (in lockstep on one script, one "
                    "after another, and mixed), each answer and send what each does alone",
     .runOrder = 200,
     .needs = NeededExports::MakeModule,
     .run = checkInstancesIndependent,
     .failureMeans =
         "An instance answered or sent something else with other instances alive and working "
         "beside it, or made before it, than it does alone with the same steps: the instances "
         "share state, such as a static counter, a last value kept for all of them to see a "
         "change, a static the first instance sets and later ones read, or a buffer one "
         "instance frees while another uses it. The message names the instance, its first step "
         "that differs, what it did there and alone, the smallest case found, and a script for "
         "modhost run that replays it.",
     .fix = "Keep every value an instance changes in a member of its class, not in a static or "
            "global variable. What the library keeps for all instances must be constant once "
            "made, or belong to the interface (the shared pin accessor, the DSP opcode 13 "
            "record); take the value you need from it at once."}};
