#include "validation/checks/InstanceScripts.h"

#include <chrono>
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
#include "validation/ChildProcess.h"
#include "validation/checks/CheckSupport.h"

using namespace qk;

namespace {

// A run alone that has not finished after this long is ended.
constexpr std::chrono::seconds kAloneTimeLimit{30};

// A record as fields: its steps' count, then each step's lines' count and lines.
std::string encodeRecord(const ScriptRecord& record) {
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
        record.resize(fields.count());
        for (StepLines& lines : record) {
            lines.resize(fields.count());
            for (std::string& line : lines) line = fields.text();
        }
        return fields.atEnd();
    } catch (const std::runtime_error&) {
        return false;
    }
}

// A value the module wrote, as a user reads it; a pin outside the table by its word.
std::string pinValueAt(const std::vector<PinInfo>& pins, std::int32_t pin, std::int32_t word) {
    if (pin < 0 || static_cast<std::size_t>(pin) >= pins.size()) return std::to_string(word);
    return formatPinValue(pins[static_cast<std::size_t>(pin)], word);
}

}  // namespace

std::vector<InstanceScript> makeInstanceScripts(const std::vector<PinInfo>& pins, int guis,
                                                int dsps, int steps, std::uint64_t seed) {
    SeededRandom random(seed);
    std::vector<InstanceScript> scripts;
    for (int n = 1; n <= guis + dsps; ++n) {
        InstanceScript script;
        const bool gui = n <= guis;
        script.side = gui ? Side::Gui : Side::Dsp;
        script.name =
            std::string(gui ? "GUI" : "DSP") + " instance " + std::to_string(gui ? n : n - guis);
        script.steps.push_back({ScriptStep::Kind::Create});
        if (!gui) script.steps.push_back({ScriptStep::Kind::Open});
        for (int s = 0; s < steps && !pins.empty(); ++s) {
            const auto pin = static_cast<std::int32_t>(random.below(pins.size()));
            const std::vector<std::int32_t> values =
                valuesToTry(pins[static_cast<std::size_t>(pin)]);
            const std::int32_t word = random.pick(std::span<const std::int32_t>(values));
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
    return "a step";
}

ScriptSession::ScriptSession(const Plugin& plugin, const CheckSettings& settings,
                             const std::vector<PinInfo>& pins)
    : session_(plugin, settings.echo), notifyAtStart_(settings.notifyAtStart) {
    session_.setPins(pins);
}

StepLines ScriptSession::perform(void*& record, const InstanceScript& script,
                                 const ScriptStep& step) {
    session_.clearRequests();
    StepLines lines;
    if (step.kind == ScriptStep::Kind::Create) {
        record = session_.make(0, script.side == Side::Gui ? kGuiCode : kDspCode);
        lines.push_back(record == nullptr ? "makeModule answered null" : "created");
        if (record != nullptr && script.side == Side::Gui && notifyAtStart_) {
            auto* gui = static_cast<GuiInstanceRecord*>(record);
            recordOutcome(gui, session_.notifyEveryPin(gui), lines);
        }
    } else if (record == nullptr) {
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
    if (step.kind == ScriptStep::Kind::Close) record = nullptr;
    return lines;
}

void ScriptSession::performGui(GuiInstanceRecord* gui, const ScriptStep& step, StepLines& lines) {
    if (step.kind == ScriptStep::Kind::Close) {
        lines.push_back("close answered " + std::to_string(session_.close(gui)));
        return;
    }
    recordOutcome(gui, session_.setPin(gui, step.pin, step.word), lines);
}

void ScriptSession::recordOutcome(GuiInstanceRecord* gui, const StepOutcome& outcome,
                                  StepLines& lines) {
    for (const ModuleWrite& write : outcome.writes) {
        lines.push_back("wrote " + pinNameAt(session_.pins(), write.pin) + " = " +
                        pinValueAt(session_.pins(), write.pin, write.word));
    }
    std::string held = "pins then held";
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
            sendDsp(dsp, DspOpcode::SetSampleRate, 0, 0, nullptr, 48000.0f);
            sendDsp(dsp, DspOpcode::SetBlockSize, 0, 128);
            lines.push_back("open answered " + std::to_string(sendDsp(dsp, DspOpcode::Open)));
            return;
        case ScriptStep::Kind::DescribePin:
            describePin(dsp, step.pin, lines);
            return;
        case ScriptStep::Kind::Event: {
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
    PinDescription description{};
    const ResultWord answer = sendDsp(dsp, DspOpcode::DescribePin, pin, 0, &description);
    lines.push_back("answered " + std::to_string(answer));
    if (answer != 1) return;
    lines.push_back("direction " + std::to_string(description.direction) + ", datatype " +
                    std::to_string(description.datatype) + ", flags " +
                    std::to_string(description.flags));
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

// The child's side: the script run alone, in a session of its own, then its record.
void runAloneJob(const Plugin& plugin, const std::string& input, int recordFd) {
    FieldReader fields(input);
    const CheckSettings settings = readSettings(fields);
    const std::vector<PinInfo> pins = readPins(fields);
    const InstanceScript script = readScript(fields);
    ScriptRecord alone;
    {
        ScriptSession run(plugin, settings, pins);
        void* instance = nullptr;
        for (const ScriptStep& step : script.steps) {
            alone.push_back(run.perform(instance, script, step));
        }
    }
    writeAll(recordFd, encodeRecord(alone));
}

const ChildJobRegistration kAloneJob{"alone", runAloneJob};

// Starts the child that runs the script alone; null, with the reason, when there is no child.
std::unique_ptr<ChildProcess> startAlone(const Plugin& plugin, const CheckSettings& settings,
                                         const std::vector<PinInfo>& pins,
                                         const InstanceScript& script, std::string& why) {
    FieldWriter input;
    writeSettings(input, settings);
    writePins(input, pins);
    writeScript(input, script);
    return ChildProcess::start(plugin, {"alone", input.text()}, why);
}

// Reads the child's record and waits for its end, at most until the deadline.
AloneRun finishAlone(ChildProcess& child, const InstanceScript& script,
                     ChildProcess::Clock::time_point deadline) {
    AloneRun run;
    std::string text;
    ChildEnd end;
    if (!child.read(text, deadline) || !child.wait(end, deadline)) {
        child.kill();
        run.why =
            "its run alone did not finish within " + std::to_string(kAloneTimeLimit.count()) + " s";
    } else if (end.crashed) {
        run.why = "its run alone ended by " + end.crash;
    } else if (end.exitCode != 0) {
        run.why = "its run alone exited with code " + std::to_string(end.exitCode);
    } else if (!decodeRecord(text, run.record) || run.record.size() != script.steps.size()) {
        run.why = "its run alone gave no complete record";
    } else {
        run.finished = true;
    }
    return run;
}

}  // namespace

std::vector<AloneRun> runScriptsAlone(const Plugin& plugin, const CheckSettings& settings,
                                      const std::vector<PinInfo>& pins,
                                      const std::vector<InstanceScript>& scripts) {
    // Every child is started before any of them is read: the runs overlap.
    const auto deadline = ChildProcess::Clock::now() + kAloneTimeLimit;
    std::vector<AloneRun> runs(scripts.size());
    std::vector<std::unique_ptr<ChildProcess>> children(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        children[i] = startAlone(plugin, settings, pins, scripts[i], runs[i].why);
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        if (children[i] != nullptr) runs[i] = finishAlone(*children[i], scripts[i], deadline);
    }
    return runs;
}

std::string firstLineDifference(const StepLines& seen, const StepLines& alone) {
    std::size_t line = 0;
    while (line < seen.size() && line < alone.size() && seen[line] == alone[line]) ++line;
    const auto lineAt = [](const StepLines& lines, std::size_t at) {
        return at < lines.size() ? "\"" + lines[at] + "\"" : std::string("nothing more");
    };
    return lineAt(seen, line) + ", where alone: " + lineAt(alone, line);
}
