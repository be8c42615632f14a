/*
 * Builds seeded scripts of steps for GUI and DSP instances, and drives them through a
 * ScriptSession that turns each step into text lines that hold no address. runScenario plays a
 * Scenario's turns in one session and gives each perform call the slot holding that instance's
 * record. runScenariosFresh writes settings, pins and scenario as fields for "scenario" child
 * jobs, each of which runs runScenarioJob from a fresh state. It then decodes the returned records
 * and keeps them only when every script has one line group per step. runScriptsAlone wraps each
 * script in a scenario of its own, and firstLineDifference reports where a step's lines diverge.
 */
#include "validation/checks/InstanceScripts.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qk/binary/DspEvent.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/PinDescription.h>
#include <qk/binary/RoutineRef.h>

#include "session/PinValueText.h"
#include "text/FieldText.h"
#include "text/SeededRandom.h"
#include "validation/FreshRuns.h"
#include "validation/checks/CheckSupport.h"

using namespace qk;

namespace {

// A run from a fresh state that has not finished after this long is ended.
constexpr std::chrono::seconds kRunTimeLimit{30};

// A record as fields: its steps' count, then each step's lines' count and lines.
std::string encodeRecord(const ScriptRecord& record) {
    // Example: a record with steps {"created"} and {"answered 1", "name x"} is written as 2, 1,
    // "created", 2, "answered 1", "name x", which is the order decodeRecord reads it in.
    FieldWriter fields;
    fields.add(static_cast<std::int64_t>(record.size()));
    for (const StepLines& lines : record) {
        fields.add(static_cast<std::int64_t>(lines.size()));
        for (const std::string& line : lines) fields.add(line);
    }
    return fields.text();
}

// False when the text is cut short or damaged (a child that died while writing it).
bool decodeRecord(const std::string& in, ScriptRecord& record) {
    try {
        FieldReader fields(in);
        // Each count is read just before the vector it sizes, mirroring encodeRecord; any
        // std::runtime_error thrown while reading counts as a damaged record.
        record.resize(fields.count());
        for (StepLines& lines : record) {
            lines.resize(fields.count());
            for (std::string& line : lines) line = fields.text();
        }
        // Fields left over after the last step also make the text count as damaged.
        return fields.atEnd();
    } catch (const std::runtime_error&) {
        return false;
    }
}

// A value the module wrote, as a user reads it; a pin outside the table by its word.
std::string pinValueAt(const std::vector<PinInfo>& pins, std::int32_t pin, std::int32_t word) {
    // A negative index, or one past the table, is shown as the raw word in decimal.
    if (pin < 0 || static_cast<std::size_t>(pin) >= pins.size()) return std::to_string(word);
    return formatPinValue(pins[static_cast<std::size_t>(pin)], word);
}

}  // namespace

std::int32_t drawPinValue(const PinInfo& pin, SeededRandom& random) {
    // Percent chance of taking a stray value, tried only when the pin has stray values.
    constexpr unsigned kStrayPercent = 12;
    constexpr std::int32_t kFloatOne = 0x3F800000;
    constexpr std::int32_t kFloatHalf = 0x3F000000;
    constexpr std::int32_t kFloatMinusOne = static_cast<std::int32_t>(0xBF800000u);
    constexpr std::int32_t kFloatNan = 0x7FC00000;
    constexpr std::int32_t kFloatInfinity = 0x7F800000;
    std::vector<std::int32_t> legal;
    std::vector<std::int32_t> stray;
    if (pin.isBool()) {
        // A boolean gets no stray values, so it always draws 0 or 1.
        legal = {0, 1};
    } else if (pin.isFloat()) {
        legal = {0, kFloatOne, kFloatHalf, kFloatMinusOne};
        stray = {kFloatNan, kFloatInfinity};
    } else if (pin.isList()) {
        const ListLabels labels = pin.labels();
        std::int32_t low = 0;
        std::int32_t high = 0;
        // Only the first 16 items become legal values, but low and high span every item:
        // legal.size() is 1 only just after the first item is pushed, and that seeds both bounds.
        for (const ListItem& item : labels.items) {
            if (legal.size() < 16) legal.push_back(item.value);
            low = legal.size() == 1 ? item.value : std::min(low, item.value);
            high = legal.size() == 1 ? item.value : std::max(high, item.value);
        }
        // A range replaces the item values with its low bound, its high bound, its midpoint and
        // one uniform value inside it; `inside` is counted in 64 bits so that a span as wide as
        // the whole int32 range does not overflow. Example: low 0, high 10 gives {0, 10, 5, r}
        // with r in 0..10.
        if (labels.isRange && !labels.items.empty()) {
            legal = {labels.low, labels.high, labels.low + (labels.high - labels.low) / 2};
            const auto inside = static_cast<std::int64_t>(labels.high) - labels.low + 1;
            legal.push_back(static_cast<std::int32_t>(
                labels.low +
                static_cast<std::int64_t>(random.below(static_cast<std::uint64_t>(inside)))));
            low = labels.low;
            high = labels.high;
        }
        // A list with no items still draws 0; low and high stay 0, so its candidate strays are 1
        // and -1.
        if (legal.empty()) legal = {0};
        // One past each end, kept only when it fits in int32 and is not itself a listed value.
        // Example: items 1, 3, 5 give strays 6 and 0.
        for (const std::int64_t outside :
             {static_cast<std::int64_t>(high) + 1, static_cast<std::int64_t>(low) - 1}) {
            if (outside >= INT32_MIN && outside <= INT32_MAX &&
                !labels.hasValue(static_cast<std::int32_t>(outside))) {
                stray.push_back(static_cast<std::int32_t>(outside));
            }
        }
    } else {
        // Any other pin type gets small integers, with the int32 limits as strays.
        legal = {0, 1, -1, 7};
        stray = {INT32_MIN, INT32_MAX};
    }
    if (!stray.empty() && random.chance(kStrayPercent)) {
        return random.pick(std::span<const std::int32_t>(stray));
    }
    return random.pick(std::span<const std::int32_t>(legal));
}

std::vector<InstanceScript> makeInstanceScripts(const std::vector<PinInfo>& pins, int guis,
                                                int dsps, int steps, std::uint64_t seed,
                                                ScriptValues values) {
    // One generator feeds every script in turn, so the same seed, pins and counts always give the
    // same scripts; reordering any draw below changes them.
    SeededRandom random(seed);
    std::vector<InstanceScript> scripts;
    for (int n = 1; n <= guis + dsps; ++n) {
        InstanceScript script;
        // GUI scripts come first. Example: guis 2, dsps 1 gives "GUI instance 1", "GUI instance
        // 2", "DSP instance 1".
        const bool gui = n <= guis;
        script.side = gui ? Side::Gui : Side::Dsp;
        script.name =
            std::string(gui ? "GUI" : "DSP") + " instance " + std::to_string(gui ? n : n - guis);
        script.steps.push_back({ScriptStep::Kind::Create});
        if (!gui) script.steps.push_back({ScriptStep::Kind::Open});
        // With no pins, a script is only creation, open for a DSP instance, and close.
        for (int s = 0; s < steps && !pins.empty(); ++s) {
            const auto pin = static_cast<std::int32_t>(random.below(pins.size()));
            const PinInfo& info = pins[static_cast<std::size_t>(pin)];
            // The value is drawn before the DSP step kind, so the pin and word are carried even by
            // kinds that ignore them (RoutineInfo uses neither, DescribePin ignores the word).
            const std::int32_t word =
                values == ScriptValues::Drawn
                    ? drawPinValue(info, random)
                    : random.pick(std::span<const std::int32_t>(valuesToTry(info)));
            if (gui) {
                script.steps.push_back({ScriptStep::Kind::SetPin, pin, word});
                continue;
            }
            constexpr ScriptStep::Kind kDspKinds[] = {ScriptStep::Kind::DescribePin,
                                                      ScriptStep::Kind::Event,
                                                      ScriptStep::Kind::RoutineInfo};
            script.steps.push_back(
                {random.pick(std::span<const ScriptStep::Kind>(kDspKinds)), pin, word});
        }
        script.steps.push_back({ScriptStep::Kind::Close});
        scripts.push_back(std::move(script));
    }
    return scripts;
}

std::string scriptStepText(const ScriptStep& step, const std::vector<PinInfo>& pins) {
    const auto pinText = [&] { return pinLabel(pins[static_cast<std::size_t>(step.pin)]); };
    switch (step.kind) {
        case ScriptStep::Kind::Create:
            return "its creation";
        case ScriptStep::Kind::SetPin:
            return pinText() + " set to " +
                   formatPinValue(pins[static_cast<std::size_t>(step.pin)], step.word) +
                   " with its notice";
        case ScriptStep::Kind::Open:
            return "DSP opcode 0 (open)";
        case ScriptStep::Kind::DescribePin:
            return "DSP opcode 6 for " + pinText();
        case ScriptStep::Kind::Event:
            return "a pin-status event for " + pinText() + " with status " +
                   std::to_string(step.word);
        case ScriptStep::Kind::RoutineInfo:
            return "DSP opcode 13";
        case ScriptStep::Kind::Close:
            return "its close";
    }
    // Reached only by a kind value outside the enumeration, such as one cast from a field by
    // readScript.
    return "a step";
}

ScriptSession::ScriptSession(const Plugin& plugin, const CheckSettings& settings,
                             const std::vector<PinInfo>& pins)
    : session_(plugin, settings.echo), notifyAtStart_(settings.notifyAtStart) {
    session_.setPins(pins);
}

StepLines ScriptSession::perform(void*& record, const InstanceScript& script,
                                 const ScriptStep& step) {
    // Clearing first makes the requests listed at the end of this call belong to this step alone.
    session_.clearRequests();
    StepLines lines;
    if (step.kind == ScriptStep::Kind::Create) {
        record = session_.make(0, script.side == Side::Gui ? kGuiCode : kDspCode);
        lines.push_back(record == nullptr ? "makeModule answered null" : "created");
        // With notifyAtStart, a GUI instance is told of every pin at once, and those writes and
        // values are recorded under the creation step.
        if (record != nullptr && script.side == Side::Gui && notifyAtStart_) {
            auto* gui = static_cast<GuiInstanceRecord*>(record);
            recordOutcome(gui, session_.notifyEveryPin(gui), lines);
        }
    } else if (record == nullptr) {
        // After a failed creation, later steps still yield an empty line group, so the record
        // keeps one group per step, which runScenariosFresh counts.
        return lines;
    } else if (script.side == Side::Gui) {
        performGui(static_cast<GuiInstanceRecord*>(record), step, lines);
    } else {
        performDsp(static_cast<DspInstanceRecord*>(record), step, lines);
    }
    for (const HostRequest& request : session_.requests()) {
        lines.push_back("asked " + hostRequestText(request.side, request.opcode) + " for index " +
                        std::to_string(request.index) + ", value " + std::to_string(request.value));
    }
    // Clearing the slot after close turns any later step for this instance into an empty line
    // group.
    if (step.kind == ScriptStep::Kind::Close) record = nullptr;
    return lines;
}

void ScriptSession::performGui(GuiInstanceRecord* gui, const ScriptStep& step, StepLines& lines) {
    if (step.kind == ScriptStep::Kind::Close) {
        lines.push_back("close answered " + std::to_string(session_.close(gui)));
        return;
    }
    // Every GUI step other than close is performed as a pin set with its notice.
    recordOutcome(gui, session_.setPin(gui, step.pin, step.word), lines);
}

void ScriptSession::recordOutcome(GuiInstanceRecord* gui, const StepOutcome& outcome,
                                  StepLines& lines) {
    // One line per module write, with the pin's name and its value formatted as a user reads it.
    for (const ModuleWrite& write : outcome.writes) {
        lines.push_back("wrote " + pinNameAt(session_.pins(), write.pin) + " = " +
                        pinValueAt(session_.pins(), write.pin, write.word));
    }
    std::string held = "pins then held";
    // Then one line listing every pin's current value, in table order.
    for (std::size_t pin = 0; pin < session_.pins().size(); ++pin) {
        held += " " + formatPinValue(session_.pins()[pin],
                                     session_.pinWord(gui, static_cast<std::int32_t>(pin)));
    }
    lines.push_back(held);
    if (!outcome.settled) lines.push_back("never settled");
}

void ScriptSession::performDsp(DspInstanceRecord* dsp, const ScriptStep& step, StepLines& lines) {
    switch (step.kind) {
        case ScriptStep::Kind::Open:
            // A sample rate of 48000 and a block size of 128 are sent before open; only open's
            // answer is recorded.
            sendDsp(dsp, DspOpcode::SetSampleRate, 0, 0, nullptr, 48000.0f);
            sendDsp(dsp, DspOpcode::SetBlockSize, 0, 128);
            lines.push_back("open answered " + std::to_string(sendDsp(dsp, DspOpcode::Open)));
            return;
        case ScriptStep::Kind::DescribePin:
            describePin(dsp, step.pin, lines);
            return;
        case ScriptStep::Kind::Event: {
            // The step's word and pin fill the event's status and pin positions, and the other
            // fields are zero; only requests the event triggers are recorded, by perform.
            DspEvent event{
                0, toWord(DspEventType::PinStatus),      static_cast<std::uint32_t>(step.word),
                0, static_cast<std::uint32_t>(step.pin), 0};
            session_.sendEvent(dsp, event);
            return;
        }
        case ScriptStep::Kind::RoutineInfo:
            routineInfo(dsp, lines);
            return;
        case ScriptStep::Kind::Close:
            lines.push_back("close answered " + std::to_string(session_.close(dsp)));
            return;
        default:
            return;
    }
}

void ScriptSession::describePin(DspInstanceRecord* dsp, std::int32_t pin, StepLines& lines) {
    // Zeroed, so fields the module leaves alone read as zero or null; they are printed only when
    // the answer is 1.
    PinDescription description{};
    const ResultWord answer = sendDsp(dsp, DspOpcode::DescribePin, pin, 0, &description);
    lines.push_back("answered " + std::to_string(answer));
    if (answer != 1) return;
    lines.push_back("direction " + std::to_string(description.direction) + ", datatype " +
                    std::to_string(description.datatype) + ", flags " +
                    std::to_string(description.flags));
    // A null name is printed as "null" rather than passed to std::string.
    lines.push_back("name " + std::string(description.name == nullptr ? "null" : description.name));
    lines.push_back("list text " +
                    std::string(description.listText == nullptr ? "null" : description.listText));
}

// The record DSP opcode 13 answers is the library's one, rewritten by
// every instance asked: only what it holds right after this instance's
// call is compared, and no address.
void ScriptSession::routineInfo(DspInstanceRecord* dsp, StepLines& lines) {
    const ResultWord answer = sendDsp(dsp, DspOpcode::GetRoutineInfo);
    if (answer == 0) {
        lines.push_back("answered 0");
        return;
    }
    // A nonzero answer is read as the address of a RoutineRefInfo, and only its three fields are
    // printed, never the address.
    const auto* info = reinterpret_cast<const RoutineRefInfo*>(answer);
    lines.push_back("answered a record holding " + std::to_string(info->one) + ", " +
                    std::to_string(info->refSize) + ", " + std::to_string(info->zero));
}

ResultWord ScriptSession::sendDsp(DspInstanceRecord* dsp, DspOpcode opcode, std::int32_t index,
                                  std::int32_t value, void* pointer, float floatValue) {
    return session_.sendDsp(dsp, static_cast<std::int32_t>(opcode), index, value, pointer,
                            floatValue);
}

namespace {

// Each optional text is written as a presence flag followed by a text (empty when absent);
// readPins must read the fields in exactly this order.
void writePins(FieldWriter& fields, const std::vector<PinInfo>& pins) {
    fields.add(static_cast<std::int64_t>(pins.size()));
    for (const PinInfo& pin : pins) {
        fields.add(pin.index).add(pin.name.has_value()).add(pin.name.value_or(""));
        fields.add(pin.direction).add(pin.datatype);
        fields.add(pin.listText.has_value()).add(pin.listText.value_or(""));
        fields.add(static_cast<std::uint64_t>(pin.flags));
    }
}

std::optional<std::string> readOptionalText(FieldReader& fields) {
    const bool present = fields.flag();
    // The text is read even when the flag says absent, to keep later fields aligned.
    std::string text = fields.text();
    return present ? std::optional(std::move(text)) : std::nullopt;
}

std::vector<PinInfo> readPins(FieldReader& fields) {
    std::vector<PinInfo> pins(fields.count());
    for (PinInfo& pin : pins) {
        pin.index = fields.smallNumber();
        pin.name = readOptionalText(fields);
        pin.direction = fields.smallNumber();
        pin.datatype = fields.smallNumber();
        pin.listText = readOptionalText(fields);
        pin.flags = static_cast<std::uint32_t>(fields.unsignedNumber());
    }
    return pins;
}

void writeScript(FieldWriter& fields, const InstanceScript& script) {
    // Side and kind travel as ints, and readScript casts them back.
    fields.add(static_cast<int>(script.side)).add(script.name);
    fields.add(static_cast<std::int64_t>(script.steps.size()));
    for (const ScriptStep& step : script.steps) {
        fields.add(static_cast<int>(step.kind)).add(step.pin).add(step.word);
    }
}

InstanceScript readScript(FieldReader& fields) {
    InstanceScript script;
    script.side = static_cast<Side>(fields.smallNumber());
    script.name = fields.text();
    script.steps.resize(fields.count());
    for (ScriptStep& step : script.steps) {
        step.kind = static_cast<ScriptStep::Kind>(fields.smallNumber());
        step.pin = fields.smallNumber();
        step.word = fields.smallNumber();
    }
    return script;
}

void writeScenario(FieldWriter& fields, const Scenario& scenario) {
    fields.add(static_cast<std::int64_t>(scenario.scripts.size()));
    for (const InstanceScript& script : scenario.scripts) writeScript(fields, script);
    fields.add(static_cast<std::int64_t>(scenario.turns.size()));
    for (const Turn& turn : scenario.turns) {
        fields.add(static_cast<std::int64_t>(turn.instance))
            .add(static_cast<std::int64_t>(turn.step));
    }
}

Scenario readScenario(FieldReader& fields) {
    Scenario scenario;
    scenario.scripts.resize(fields.count());
    for (InstanceScript& script : scenario.scripts) script = readScript(fields);
    scenario.turns.resize(fields.count());
    for (Turn& turn : scenario.turns) {
        turn.instance = static_cast<std::size_t>(fields.unsignedNumber());
        turn.step = static_cast<std::size_t>(fields.unsignedNumber());
        // Rejecting a turn that indexes past its scripts or steps lets runScenario index without
        // checks.
        if (turn.instance >= scenario.scripts.size() ||
            turn.step >= scenario.scripts[turn.instance].steps.size()) {
            throw std::runtime_error("a turn past its scenario's scripts");
        }
    }
    return scenario;
}

// A fresh run's side: the scenario in a session of its own, then each instance's record.
std::string runScenarioJob(const Plugin& plugin, const std::string& input) {
    FieldReader fields(input);
    // Read in the order runScenariosFresh writes: settings, pins, then scenario.
    const CheckSettings settings = readSettings(fields);
    const std::vector<PinInfo> pins = readPins(fields);
    const Scenario scenario = readScenario(fields);
    FieldWriter records;
    for (const ScriptRecord& record : runScenario(plugin, settings, pins, scenario)) {
        // Each script's record is encoded to a text and added as one field, in script order, so
        // the parent decodes one nested text per script.
        records.add(encodeRecord(record));
    }
    return records.text();
}

// Registered under "scenario", the name runScenariosFresh gives each of its jobs.
const FreshJobRegistration kScenarioJob{"scenario", runScenarioJob};

}  // namespace

// Example: scripts of 3 and 2 steps give (0,0), (0,1), (0,2), (1,0), (1,1).
std::vector<Turn> oneAfterAnother(const std::vector<InstanceScript>& scripts) {
    std::vector<Turn> turns;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        for (std::size_t step = 0; step < scripts[i].steps.size(); ++step)
            turns.push_back({i, step});
    }
    return turns;
}

std::vector<ScriptRecord> runScenario(const Plugin& plugin, const CheckSettings& settings,
                                      const std::vector<PinInfo>& pins, const Scenario& scenario) {
    std::vector<ScriptRecord> seen(scenario.scripts.size());
    ScriptSession run(plugin, settings, pins);
    // One record slot per script, starting null; perform sets it on creation and clears it on
    // close.
    std::vector<void*> records(scenario.scripts.size(), nullptr);
    // Turns run in the given order, and each turn's lines are appended to its own instance's
    // record.
    for (const Turn& turn : scenario.turns) {
        const InstanceScript& script = scenario.scripts[turn.instance];
        seen[turn.instance].push_back(
            run.perform(records[turn.instance], script, script.steps[turn.step]));
    }
    return seen;
}

std::vector<ScenarioRun> runScenariosFresh(const Plugin& plugin, const CheckSettings& settings,
                                           const std::vector<PinInfo>& pins,
                                           const std::vector<Scenario>& scenarios) {
    std::vector<ChildJob> jobs;
    for (const Scenario& scenario : scenarios) {
        FieldWriter input;
        writeSettings(input, settings);
        writePins(input, pins);
        writeScenario(input, scenario);
        jobs.push_back({"scenario", input.text()});
    }
    // Each job is ended if it has not finished within kRunTimeLimit; `fresh` matches `jobs` index
    // for index.
    const std::vector<FreshRun> fresh = runFresh(plugin, jobs, kRunTimeLimit);
    std::vector<ScenarioRun> runs(scenarios.size());
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        ScenarioRun& run = runs[i];
        // An unfinished run keeps only whether it crashed and why, with no records.
        if (!fresh[i].finished) {
            run.crashed = fresh[i].crashed;
            run.why = fresh[i].why;
            continue;
        }
        run.records.resize(scenarios[i].scripts.size());
        bool complete = true;
        try {
            FieldReader fields(fresh[i].output);
            // Decoding stops at the first record that is damaged or whose number of step groups
            // differs from its script's number of steps.
            for (std::size_t r = 0; r < run.records.size() && complete; ++r) {
                complete = decodeRecord(fields.text(), run.records[r]) &&
                           run.records[r].size() == scenarios[i].scripts[r].steps.size();
            }
        } catch (const std::runtime_error&) {
            complete = false;
        }
        if (complete) {
            run.finished = true;
        } else {
            // Partial records are dropped, so only finished runs ever carry records.
            run.records.clear();
            run.why = "gave no complete record";
        }
    }
    return runs;
}

std::vector<AloneRun> runScriptsAlone(const Plugin& plugin, const CheckSettings& settings,
                                      const std::vector<PinInfo>& pins,
                                      const std::vector<InstanceScript>& scripts) {
    std::vector<Scenario> alone;
    for (const InstanceScript& script : scripts) {
        // Each script becomes a one-script scenario, so its only record is front().
        alone.push_back({{script}, oneAfterAnother({script})});
    }
    const std::vector<ScenarioRun> runs = runScenariosFresh(plugin, settings, pins, alone);
    std::vector<AloneRun> aloneRuns(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        aloneRuns[i].finished = runs[i].finished;
        // Example: "its run alone gave no complete record".
        aloneRuns[i].why = runs[i].finished ? "" : "its run alone " + runs[i].why;
        if (runs[i].finished) aloneRuns[i].record = runs[i].records.front();
    }
    return aloneRuns;
}

std::string firstLineDifference(const StepLines& seen, const StepLines& alone) {
    std::size_t line = 0;
    while (line < seen.size() && line < alone.size() && seen[line] == alone[line]) ++line;
    const auto lineAt = [](const StepLines& lines, std::size_t at) {
        // An index past a side's end reads "nothing more". Example: seen {"a", "b"}, alone {"a"}
        // gives "\"b\", where alone: nothing more".
        return at < lines.size() ? "\"" + lines[at] + "\"" : std::string("nothing more");
    };
    return lineAt(seen, line) + ", where alone: " + lineAt(alone, line);
}
