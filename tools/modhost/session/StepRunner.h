#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loading/PinInfo.h"
#include "session/PinValueText.h"
#include "session/RunReport.h"
#include "session/RunSession.h"
#include "session/RunStep.h"

// A step with its pin and value read against the pin table.
struct PlannedStep {
    RunStep step;
    PinSetting setting;

    std::string label() const { return stepLabel(step.action, setting.text, step.instance); }
};

// The step read against the pin table; BadInput, naming the step's origin,
// when its pin or value is not the module's.
PlannedStep planStep(const std::vector<PinInfo>& pins, const RunStep& step);
// Every step, checked against the pin table before the first one runs.
std::vector<PlannedStep> planSteps(const std::vector<PinInfo>& pins,
                                   const std::vector<RunStep>& steps);

// Runs the steps on a run's session and reports each; tells whether the
// module behaved and every expectation held. An unmet expectation or a
// module that does not settle is also written to the session's diagnostics.
class StepRunner {
public:
    StepRunner(RunSession& run, RunReport& report, bool traced)
        : run_(run), report_(report), traced_(traced) {}

    // The state after creation: with `notifyEveryPin`, after a notice for every pin.
    bool start(bool notifyEveryPin);

    // False when the step found a fault; `stop` tells whether the run must end.
    bool run(const PlannedStep& planned, bool& stop);

private:
    void watch(StepRecord& record);
    std::optional<std::string> unmetExpectation(const PinSetting& setting);
    bool finish(StepRecord& record);

    RunSession& run_;
    RunReport& report_;
    bool traced_;
};
