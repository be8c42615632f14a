#pragma once

#include <optional>
#include <string>
#include <vector>

#include "loading/PinInfo.h"
#include "session/HostSession.h"
#include "session/PinValueText.h"

// What one step of `modhost run` did, for its report.
struct StepRecord {
    std::string label;   // "start", "set Mode=ON", "expect Out=1"
    std::string origin;  // "--set", "FILE:LINE", ... ("" for the start)
    bool isExpectation = false;
    StepOutcome outcome;               // the notices sent and the writes made
    std::optional<std::string> unmet;  // an expectation that failed: "Out is 0"
    std::vector<std::string> trace;    // with --trace: the notices, reads and writes
    std::vector<std::string> faults;   // interface breaches the step caused
};

// The pins' values as the host holds them in the GUI instance that `run`
// shows: `shown` is read anew each time, so a step of another instance
// ("@2 In=1") shows that instance's values.
class PinValues {
public:
    PinValues(HostSession& session, qk::GuiInstanceRecord* const& shown)
        : session_(session), shown_(&shown) {}
    const std::vector<PinInfo>& pins() const { return session_.pins(); }
    std::int32_t word(const PinInfo& pin) const { return session_.pinWord(*shown_, pin.index); }

private:
    HostSession& session_;
    qk::GuiInstanceRecord* const* shown_;
};

// The report of a run, step by step. The text is written as the steps happen,
// so that a crash leaves the steps before it visible; JSON is one document,
// printed at the end.
class RunReport {
public:
    virtual ~RunReport() = default;
    virtual void begin(const std::string& moduleName) = 0;
    virtual void step(const StepRecord& record) = 0;
    virtual void end(bool passed) = 0;
};
