// Several DSP and GUI instances live at once, each running a script of its
// own, the scripts' steps interleaved; each instance must answer and send
// exactly what it does alone with the same script.
//
// "Alone" must not depend on history: a static of the plug-in keeps what an
// earlier instance left in it. So each instance's run alone happens in a
// child process forked before any of the instances exists, and every run,
// alone or interleaved, starts from the same library state.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <qk/binary/DspEvent.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/PinDescription.h>
#include <qk/binary/RoutineRef.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "session/PinValueText.h"
#include "text/SeededRandom.h"
#include "validation/IsolatedCheck.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

constexpr int kIndependentGuis = 3;
constexpr int kIndependentDsps = 2;
constexpr int kStepsPerScript = 10;
// Fixed, so that every run of the check gives the same scripts.
constexpr std::uint64_t kScriptSeed = 0x1DE9E7DE7;
// A run alone that hangs ends itself after this long.
constexpr unsigned kSoloSeconds = 30;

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

std::vector<InstanceScript> independentScripts(const std::vector<PinInfo>& pins) {
    SeededRandom random(kScriptSeed);
    std::vector<InstanceScript> scripts;
    for (int n = 1; n <= kIndependentGuis + kIndependentDsps; ++n) {
        InstanceScript script;
        const bool gui = n <= kIndependentGuis;
        script.side = gui ? Side::Gui : Side::Dsp;
        script.name = std::string(gui ? "GUI" : "DSP") + " instance " +
                      std::to_string(gui ? n : n - kIndependentGuis);
        script.steps.push_back({ScriptStep::Kind::Create});
        if (!gui) script.steps.push_back({ScriptStep::Kind::Open});
        for (int s = 0; s < kStepsPerScript && !pins.empty(); ++s) {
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

std::string stepText(const ScriptStep& step, const std::vector<PinInfo>& pins) {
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

// Drives the instances of one run in one session, recording each step.
class IndependenceRun {
public:
    IndependenceRun(const Plugin& plugin, const CheckSettings& settings,
                    const std::vector<PinInfo>& pins)
        : session_(plugin, settings.echo) {
        session_.setPins(pins);
    }

    StepLines perform(void*& record, const InstanceScript& script, const ScriptStep& step) {
        session_.clearRequests();
        StepLines lines;
        if (step.kind == ScriptStep::Kind::Create) {
            record = session_.make(0, script.side == Side::Gui ? kGuiCode : kDspCode);
            lines.push_back(record == nullptr ? "makeModule answered null" : "created");
        } else if (record == nullptr) {
            return lines;
        } else if (script.side == Side::Gui) {
            performGui(static_cast<GuiInstanceRecord*>(record), step, lines);
        } else {
            performDsp(static_cast<DspInstanceRecord*>(record), step, lines);
        }
        for (const HostRequest& request : session_.requests()) {
            lines.push_back("asked " + hostRequestText(request.side, request.opcode) +
                            " for index " + std::to_string(request.index) + ", value " +
                            std::to_string(request.value));
        }
        if (step.kind == ScriptStep::Kind::Close) record = nullptr;
        return lines;
    }

private:
    void performGui(GuiInstanceRecord* gui, const ScriptStep& step, StepLines& lines) {
        if (step.kind == ScriptStep::Kind::Close) {
            lines.push_back("close answered " + std::to_string(session_.close(gui)));
            return;
        }
        const StepOutcome outcome = session_.setPin(gui, step.pin, step.word);
        for (const ModuleWrite& write : outcome.writes) {
            lines.push_back("wrote " + pinNameAt(session_.pins(), write.pin) + " = " +
                            std::to_string(write.word));
        }
        std::string held = "pins then held";
        for (std::size_t pin = 0; pin < session_.pins().size(); ++pin) {
            held += " " + std::to_string(session_.pinWord(gui, static_cast<std::int32_t>(pin)));
        }
        lines.push_back(held);
        if (!outcome.settled) lines.push_back("never settled");
    }

    void performDsp(DspInstanceRecord* dsp, const ScriptStep& step, StepLines& lines) {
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

    void describePin(DspInstanceRecord* dsp, std::int32_t pin, StepLines& lines) {
        PinDescription description{};
        const ResultWord answer = sendDsp(dsp, DspOpcode::DescribePin, pin, 0, &description);
        lines.push_back("answered " + std::to_string(answer));
        if (answer != 1) return;
        lines.push_back("direction " + std::to_string(description.direction) + ", datatype " +
                        std::to_string(description.datatype) + ", flags " +
                        std::to_string(description.flags));
        lines.push_back("name " +
                        std::string(description.name == nullptr ? "null" : description.name));
        lines.push_back("list text " + std::string(description.listText == nullptr
                                                       ? "null"
                                                       : description.listText));
    }

    // The record DSP opcode 13 answers is the library's one, rewritten by
    // every instance asked: only what it holds right after this instance's
    // call is compared, and no address.
    void routineInfo(DspInstanceRecord* dsp, StepLines& lines) {
        const ResultWord answer = sendDsp(dsp, DspOpcode::GetRoutineInfo);
        if (answer == 0) {
            lines.push_back("answered 0");
            return;
        }
        const auto* info = reinterpret_cast<const RoutineRefInfo*>(answer);
        lines.push_back("answered a record holding " + std::to_string(info->one) + ", " +
                        std::to_string(info->refSize) + ", " + std::to_string(info->zero));
    }

    ResultWord sendDsp(DspInstanceRecord* dsp, DspOpcode opcode, std::int32_t index = 0,
                       std::int32_t value = 0, void* pointer = nullptr, float floatValue = 0.0f) {
        return session_.sendDsp(dsp, static_cast<std::int32_t>(opcode), index, value, pointer,
                                floatValue);
    }

    HostSession session_;
};

// A record's lines, each preceded by its length, steps by their count.
void appendCounted(std::string& out, const std::string& text) {
    out += std::to_string(text.size()) + ":" + text;
}

std::string encodeRecord(const ScriptRecord& record) {
    std::string out;
    appendCounted(out, std::to_string(record.size()));
    for (const StepLines& lines : record) {
        appendCounted(out, std::to_string(lines.size()));
        for (const std::string& line : lines) appendCounted(out, line);
    }
    return out;
}

// The next counted text at `at`, which moves past it; false when the text ends early.
bool takeCounted(const std::string& in, std::size_t& at, std::string& text) {
    const std::size_t colon = in.find(':', at);
    if (colon == std::string::npos) return false;
    const std::size_t size = std::stoul(in.substr(at, colon - at));
    if (colon + 1 + size > in.size()) return false;
    text = in.substr(colon + 1, size);
    at = colon + 1 + size;
    return true;
}

bool decodeRecord(const std::string& in, ScriptRecord& record) {
    std::size_t at = 0;
    std::string count;
    if (!takeCounted(in, at, count)) return false;
    record.resize(std::stoul(count));
    for (StepLines& lines : record) {
        if (!takeCounted(in, at, count)) return false;
        lines.resize(std::stoul(count));
        for (std::string& line : lines) {
            if (!takeCounted(in, at, line)) return false;
        }
    }
    return true;
}

void writeRecordText(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

std::string readRecordText(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The script run alone, in a child process forked from the library's state
// now; an empty answer and the reason when that run did not finish.
bool runAlone(const Plugin& plugin, const CheckSettings& settings, const std::vector<PinInfo>& pins,
              const InstanceScript& script, ScriptRecord& record, std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Ends with the check's process (killed at its timeout), or on its own after a while.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(kSoloSeconds);
        ScriptRecord alone;
        {
            IndependenceRun run(plugin, settings, pins);
            void* instance = nullptr;
            for (const ScriptStep& step : script.steps) {
                alone.push_back(run.perform(instance, script, step));
            }
        }
        writeRecordText(fds[1], encodeRecord(alone));
        _exit(0);  // no destructors or buffered output of the parent's
    }
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        why = std::string("cannot fork: ") + std::strerror(errno);
        return false;
    }
    const std::string text = readRecordText(fds[0]);
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        why = "its run alone ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
              strsignal(WTERMSIG(status)) + ")";
        return false;
    }
    if (!decodeRecord(text, record) || record.size() != script.steps.size()) {
        why = "its run alone gave no complete record";
        return false;
    }
    return true;
}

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

std::string firstDifference(const StepLines& seen, const StepLines& alone) {
    std::size_t line = 0;
    while (line < seen.size() && line < alone.size() && seen[line] == alone[line]) ++line;
    const auto lineAt = [](const StepLines& lines, std::size_t at) {
        return at < lines.size() ? "\"" + lines[at] + "\"" : std::string("nothing more");
    };
    return lineAt(seen, line) + ", where alone: " + lineAt(alone, line);
}

// Every script's steps in the order of `turns`, in one session, each
// instance's record apart.
std::vector<ScriptRecord> runInterleaved(const Plugin& plugin, const CheckSettings& settings,
                                         const std::vector<PinInfo>& pins,
                                         const std::vector<InstanceScript>& scripts,
                                         const std::vector<Turn>& turns) {
    std::vector<ScriptRecord> seen(scripts.size());
    IndependenceRun run(plugin, settings, pins);
    std::vector<void*> records(scripts.size(), nullptr);
    for (const Turn& turn : turns) {
        const InstanceScript& script = scripts[turn.instance];
        const ScriptStep& step = script.steps[turn.step];
        reportProgress("while " + script.name + " runs its step " + std::to_string(turn.step + 1) +
                       ", " + stepText(step, pins) + ", among the others");
        seen[turn.instance].push_back(run.perform(records[turn.instance], script, step));
    }
    return seen;
}

// "GUI instance 2's step 4, pin 0 (In) set to 1 with its notice".
std::string turnText(const std::vector<InstanceScript>& scripts, const Turn& turn,
                     const std::vector<PinInfo>& pins) {
    const InstanceScript& script = scripts[turn.instance];
    return script.name + "'s step " + std::to_string(turn.step + 1) + ", " +
           stepText(script.steps[turn.step], pins);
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
                          stepText(scripts[turn.instance].steps[turn.step], pins) + ": " +
                          firstDifference(seen, alone);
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
    const std::vector<InstanceScript> scripts = independentScripts(pins);

    std::vector<ScriptRecord> alone(scripts.size());
    std::vector<bool> ranAlone(scripts.size(), false);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        std::string why;
        ranAlone[i] = runAlone(plugin, settings, pins, scripts[i], alone[i], why);
        if (!ranAlone[i]) findings.fail(scripts[i].name + ": " + why);
    }

    const std::vector<Turn> turns = interleaving(scripts);
    const std::vector<ScriptRecord> seen = runInterleaved(plugin, settings, pins, scripts, turns);

    // Each instance's first difference, in the order the interleaved run met them.
    std::vector<bool> reported(scripts.size(), false);
    for (std::size_t t = 0; t < turns.size(); ++t) {
        const Turn& turn = turns[t];
        if (!ranAlone[turn.instance] || reported[turn.instance]) continue;
        const StepLines& seenLines = seen[turn.instance][turn.step];
        const StepLines& aloneLines = alone[turn.instance][turn.step];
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
