#pragma once

// Scripts of steps for instances of either side, run in a session of their
// own and recorded as text, so that what an instance did among others (or
// on a thread among others) compares with what it does alone. Used by the
// instances-independent and threads checks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <qk/binary/DspOpcode.h>

#include "loading/PinInfo.h"
#include "session/HostSession.h"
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

// `guis` GUI instances' scripts (notices with each pin's values), then
// `dsps` DSP instances' (open, then pin descriptions, pin-status events and
// DSP opcode 13), `steps` steps each between creation and close, as `seed`
// chooses them.
std::vector<InstanceScript> makeInstanceScripts(const std::vector<PinInfo>& pins, int guis,
                                                int dsps, int steps, std::uint64_t seed);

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

// A script's run alone: its record, or why there is none.
struct AloneRun {
    bool finished = false;
    ScriptRecord record;
    std::string why;
};

// Each script run alone in a child process of its own (ChildProcess.h),
// which starts from the library's state now (forked) or from a fresh load,
// so that every run starts from the same state; the children run at once.
std::vector<AloneRun> runScriptsAlone(const Plugin& plugin, const CheckSettings& settings,
                                      const std::vector<PinInfo>& pins,
                                      const std::vector<InstanceScript>& scripts);

// The first line in which a step's lines differ from its lines alone:
// "\"wrote Count = 3\", where alone: \"wrote Count = 1\"".
std::string firstLineDifference(const StepLines& seen, const StepLines& alone);
