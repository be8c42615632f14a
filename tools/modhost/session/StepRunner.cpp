/*
 * Checks script steps against the module's pin table, then carries them out on a RunSession, one
 * StepRecord per step. planSteps plans every step before any runs, so a bad pin or value anywhere
 * ends the run early and names that step's origin. start and run both bracket their work between
 * watch and finish. watch opens the crash trail and routes the session's trace into the record;
 * finish undoes both, collects faults and passes the record to the report. A step passes only with
 * no faults, a settled module and no unmet expectation.
 */
#include "session/StepRunner.h"

#include "session/CrashTrail.h"
#include "text/BadInput.h"
#include "text/PrintableText.h"

PlannedStep planStep(const std::vector<PinInfo>& pins, const RunStep& step) {
    try {
        // parseSetting's error is rethrown with the step's origin in front, for example
        // "plan.txt:4: " followed by its message.
        return {step, parseSetting(pins, step.text)};
    } catch (const BadInput& error) {
        throw BadInput(step.origin + ": " + error.what());
    }
}

std::vector<PlannedStep> planSteps(const std::vector<PinInfo>& pins,
                                   const std::vector<RunStep>& steps) {
    std::vector<PlannedStep> planned;
    for (const RunStep& step : steps) planned.push_back(planStep(pins, step));
    return planned;
}

bool StepRunner::start(bool notifyEveryPin) {
    StepRecord record;
    record.label = "start";
    watch(record);
    if (notifyEveryPin) record.outcome = run_.session().notifyEveryPin(run_.gui());
    return finish(record);
}

bool StepRunner::run(const PlannedStep& planned, bool& stop) {
    // If the addressed instance cannot be shown, the run ends before any record is opened, so the
    // report gets nothing for this step.
    if (!run_.show(planned.step.instance)) {
        stop = true;
        return false;
    }
    StepRecord record;
    record.label = planned.label();
    record.origin = planned.step.origin;
    watch(record);
    if (planned.step.action == StepAction::Expect) {
        record.isExpectation = true;
        // An expectation only reads the pin; it sends no notice. An unmet one is written to
        // diagnostics and ends the run.
        record.unmet = unmetExpectation(planned.setting);
        if (record.unmet) {
            run_.diagnostics() << "modhost: " << planned.step.origin << ": "
                               << printable(record.label) << ", but " << printable(*record.unmet)
                               << '\n';
            stop = true;
        }
    } else {
        record.outcome =
            run_.session().setPin(run_.gui(), planned.setting.pin, planned.setting.word);
    }
    return finish(record);
}

void StepRunner::watch(StepRecord& record) {
    // When tracing is off, the session gets a null sink and no crash-trail entry is opened.
    if (traced_) crashTrail::begin(printable(record.label));
    run_.traceInto(traced_ ? &record.trace : nullptr);
}

std::optional<std::string> StepRunner::unmetExpectation(const PinSetting& setting) {
    const PinInfo& pin = run_.pins().at(static_cast<std::size_t>(setting.pin));
    const std::int32_t held = run_.session().pinWord(run_.gui(), setting.pin);
    // On a mismatch the text names the pin and the value it holds, for example "Out is 0", which
    // follows ", but" in the diagnostic.
    if (holdsValue(pin, held, setting.word)) return std::nullopt;
    return pin.displayName() + " is " + formatPinValue(pin, held);
}

bool StepRunner::finish(StepRecord& record) {
    // Tracing and the crash trail are closed before faults are collected, so what follows the step
    // is not recorded under its label.
    run_.traceInto(nullptr);
    crashTrail::clear();
    record.faults = run_.takeFaults();
    if (!record.outcome.settled) {
        run_.diagnostics() << "modhost: the module did not settle after " << printable(record.label)
                           << ": " << record.outcome.notices.size() << " notices\n";
    }
    report_.step(record);
    // Faults, an unsettled module or an unmet expectation each make the step fail.
    return record.faults.empty() && record.outcome.settled && !record.unmet;
}
