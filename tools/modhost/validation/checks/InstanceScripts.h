#pragma once

// Scripts of steps for instances of either side, run in a session of their
// own and recorded as text, so that what an instance did among others (or
// on a thread among others) compares with what it does alone. Used by the
// instances-independent and threads checks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <qk/binary/DspOpcode.h>

#include "loading/PinInfo.h"
#include "session/HostSession.h"
#include "text/SeededRandom.h"
#include "validation/ValidationCheck.h"

// One step of an instance's script.
struct ScriptStep {
    enum class Kind { Create, SetPin, Open, DescribePin, Event, RoutineInfo, Close } kind;
    std::int32_t pin = 0;
    std::int32_t word = 0;
};

struct InstanceScript {
    Side side = Side::Gui;
    std::string name;  // "GUI instance 2"
    std::vector<ScriptStep> steps;
};

// What an instance did in one step, a line each: answers, requests, writes
// and pin values, never an address, so that runs in different processes and
// heaps compare.
using StepLines = std::vector<std::string>;
using ScriptRecord = std::vector<StepLines>;

// A value for a pin as a host may send it: most often one the pin takes
// (each list item; a range's bounds and values inside it; 0 and 1 for a
// boolean; small numbers for a float or an integer), sometimes one it does
// not take (past a list's items, NaN and infinity for a float), which a
// module must take without harm. A boolean gets 0 and 1 alone: a script of
// `modhost run` cannot give it another value.
std::int32_t drawPinValue(const PinInfo& pin, SeededRandom& random);

// `guis` GUI instances' scripts (notices with each pin's values), then
// `dsps` DSP instances' (open, then pin descriptions, pin-status events and
// DSP opcode 13), `steps` steps each between creation and close, as `seed`
// chooses them.
// Where a script's pin values come from: the values the checks try
// (valuesToTry), or drawn as a host may send them (drawPinValue).
enum class ScriptValues { Tried, Drawn };

std::vector<InstanceScript> makeInstanceScripts(const std::vector<PinInfo>& pins, int guis,
                                                int dsps, int steps, std::uint64_t seed,
                                                ScriptValues values = ScriptValues::Tried);

// "pin 0 (In) set to 1 with its notice", "DSP opcode 0 (open)", ...
std::string scriptStepText(const ScriptStep& step, const std::vector<PinInfo>& pins);

// Drives instances in one session, recording each step.
class ScriptSession {
public:
    ScriptSession(const Plugin& plugin, const CheckSettings& settings,
                  const std::vector<PinInfo>& pins);

    // Performs the step on `record` (set by the creation, cleared by the close).
    StepLines perform(void*& record, const InstanceScript& script, const ScriptStep& step);

    HostSession& session() { return session_; }

private:
    void performGui(qk::GuiInstanceRecord* gui, const ScriptStep& step, StepLines& lines);
    // The module's writes in a step, the pins' values after it, and whether it settled.
    void recordOutcome(qk::GuiInstanceRecord* gui, const StepOutcome& outcome, StepLines& lines);
    void performDsp(qk::DspInstanceRecord* dsp, const ScriptStep& step, StepLines& lines);
    void describePin(qk::DspInstanceRecord* dsp, std::int32_t pin, StepLines& lines);
    void routineInfo(qk::DspInstanceRecord* dsp, StepLines& lines);
    qk::ResultWord sendDsp(qk::DspInstanceRecord* dsp, qk::DspOpcode opcode, std::int32_t index = 0,
                           std::int32_t value = 0, void* pointer = nullptr,
                           float floatValue = 0.0f);

    HostSession session_;
    bool notifyAtStart_;  // a new GUI instance is told of every pin (CheckSettings)
};

// One turn of a run of several instances: an instance's next step.
struct Turn {
    std::size_t instance;  // which script
    std::size_t step;      // which of its steps
};

// Instances' scripts, and the order their steps take in one session.
struct Scenario {
    std::vector<InstanceScript> scripts;
    std::vector<Turn> turns;  // each script's steps, in its own order, among the others'
};

// The turns that run the scripts one after the other, each to its end.
std::vector<Turn> oneAfterAnother(const std::vector<InstanceScript>& scripts);

// Runs the scenario here, in one session: each instance's record.
std::vector<ScriptRecord> runScenario(const Plugin& plugin, const CheckSettings& settings,
                                      const std::vector<PinInfo>& pins, const Scenario& scenario);

// A scenario's run from a fresh library state: each instance's record, or why there is none.
struct ScenarioRun {
    bool finished = false;
    bool crashed = false;  // the plug-in crashed in it
    std::vector<ScriptRecord> records;
    std::string why;  // "ended by signal 11 (Segmentation fault)"
};

// Each scenario run from a fresh library state (FreshRuns.h), so that no
// run sees what another left in the plug-in's statics; the runs overlap.
std::vector<ScenarioRun> runScenariosFresh(const Plugin& plugin, const CheckSettings& settings,
                                           const std::vector<PinInfo>& pins,
                                           const std::vector<Scenario>& scenarios);

// A script's run alone: its record, or why there is none.
struct AloneRun {
    bool finished = false;
    ScriptRecord record;
    std::string why;
};

// Each script run alone from a fresh library state, so that every run
// starts from the same state; the runs overlap.
std::vector<AloneRun> runScriptsAlone(const Plugin& plugin, const CheckSettings& settings,
                                      const std::vector<PinInfo>& pins,
                                      const std::vector<InstanceScript>& scripts);

// The first line in which a step's lines differ from its lines alone:
// "\"wrote Count = 3\", where alone: \"wrote Count = 1\"".
std::string firstLineDifference(const StepLines& seen, const StepLines& alone);
