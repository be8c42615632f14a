#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/PinDescription.h>

#include "session/PinValueText.h"
#include "text/HexText.h"
#include "text/SeededRandom.h"
#include "validation/ValidationCheck.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/StressValues.h"

using namespace qk;

// The stress check: a long random sequence of what a host does, with every
// rule the other checks hold the module to checked after each operation.
// The sequence follows the seed alone, so a seed replays a failure exactly.
//
// With the sides on threads of their own (CheckSettings::stressOnThreads),
// as a host runs them, two sequences run at once, each in a session of its
// own: the DSP side's operations on an audio thread, from the seed, and the
// GUI side's on a GUI thread, from a seed made from it. Each sequence still
// follows its seed; how the two interleave does not.

namespace {

constexpr std::size_t kMaxLive = 6;   // instances of each side alive at once
constexpr std::size_t kLogShown = 6;  // operations before a failure that its report shows
constexpr unsigned kInsideChance = 70;
// What the GUI thread's seed differs from the audio thread's by.
constexpr std::uint64_t kGuiSeedMask = 0x9E3779B97F4A7C15;

// Which side's operations a run makes.
enum class StressSides { Both, Dsp, Gui };

// An instance alive in the run, with its record's bytes as makeModule answered it.
template <typename Record>
struct Live {
    Record* record;
    std::string name;  // "D3": the third DSP instance of the run
    Record created;
    bool opened = false;  // DSP opcode 0 sent
};

using LiveDsp = Live<DspInstanceRecord>;
using LiveGui = Live<GuiInstanceRecord>;

// The 4-byte words in which a record differs from its copy, as report lines.
template <typename Record>
std::vector<std::string> changedWords(const Record& now, const Record& before) {
    std::vector<std::string> changes;
    for (std::size_t offset = 0; offset + 4 <= sizeof(Record); offset += 4) {
        std::uint32_t is = 0;
        std::uint32_t was = 0;
        std::memcpy(&is, reinterpret_cast<const unsigned char*>(&now) + offset, 4);
        std::memcpy(&was, reinterpret_cast<const unsigned char*>(&before) + offset, 4);
        if (is != was) {
            changes.push_back("word at offset " + std::to_string(offset) + " is " + hexText(is) +
                              ", was " + hexText(was));
        }
    }
    return changes;
}

std::string numberText(float number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
    return text;
}

class StressRun {
public:
    // A run of both sides, which reads the pin table itself.
    StressRun(const Plugin& plugin, const CheckSettings& settings)
        : session_(plugin, settings.echo),
          random_(settings.seed),
          operations_(settings.stressOperations) {}
    // A run of one side, from its own seed, on the given pin table; its
    // report names its thread.
    StressRun(const Plugin& plugin, const CheckSettings& settings, StressSides sides,
              std::uint64_t seed, const std::vector<PinInfo>& pins, std::string thread)
        : session_(plugin, settings.echo),
          random_(seed),
          operations_(settings.stressOperations),
          sides_(sides),
          pins_(pins),
          thread_(std::move(thread)) {}

    CheckResult run() {
        session_.setPins(pins_ ? *pins_ : pinTableOf(session_).pins);
        for (const PinInfo& pin : session_.pins()) choices_.push_back(choicesFor(pin));
        for (int number = 1; number <= operations_; ++number) {
            current_ = number;
            session_.clearRequests();
            step();
            inspect();
            if (!problems_.empty()) return failure();
        }
        current_ = operations_ + 1;
        log("closing every instance still open");
        while (!guis_.empty()) closeGui(guis_.size() - 1);
        while (!dsps_.empty()) closeDsp(dsps_.size() - 1);
        inspect();
        if (!problems_.empty()) return failure();
        return {CheckStatus::Passed, {}};
    }

private:
    using Operation = void (StressRun::*)();
    struct Weighted {
        unsigned weight;
        Operation operation;
        StressSides side;  // Both: an operation of either side
    };

    bool makes(StressSides side) const {
        return sides_ == StressSides::Both || side == StressSides::Both || side == sides_;
    }

    // One operation, chosen by weight: notices most often, as in a host.
    void step() {
        static constexpr std::array<Weighted, 10> kOperations = {{
            {8, &StressRun::createDsp, StressSides::Dsp},
            {8, &StressRun::createGui, StressSides::Gui},
            {6, &StressRun::setUpDsp, StressSides::Dsp},
            {6, &StressRun::openDsp, StressSides::Dsp},
            {6, &StressRun::describePin, StressSides::Dsp},
            {36, &StressRun::notice, StressSides::Gui},
            {3, &StressRun::refresh, StressSides::Gui},
            {5, &StressRun::unknownRequest, StressSides::Both},
            {6, &StressRun::closeRandomDsp, StressSides::Dsp},
            {6, &StressRun::closeRandomGui, StressSides::Gui},
        }};
        unsigned total = 0;
        for (const Weighted& entry : kOperations) {
            if (makes(entry.side)) total += entry.weight;
        }
        auto roll = static_cast<unsigned>(random_.below(total));
        for (const Weighted& entry : kOperations) {
            if (!makes(entry.side)) continue;
            if (roll < entry.weight) {
                (this->*entry.operation)();
                return;
            }
            roll -= entry.weight;
        }
    }

    // What the operation under way does, numbered, for the report of a failure.
    void log(const std::string& text) {
        log_.push_back({current_, text});
        if (log_.size() > kLogShown + 1) log_.pop_front();
    }

    void problem(const std::string& text) { problems_.push_back(text); }

    // Picks a live instance, creating one when there is none.
    LiveDsp& someDsp() {
        if (dsps_.empty()) createDsp();
        return dsps_[static_cast<std::size_t>(random_.below(dsps_.size()))];
    }
    LiveGui& someGui() {
        if (guis_.empty()) createGui();
        return guis_[static_cast<std::size_t>(random_.below(guis_.size()))];
    }

    void createDsp() {
        if (dsps_.size() >= kMaxLive) return closeRandomDsp();
        const std::string name = "D" + std::to_string(++dspCount_);
        log("create " + name + ": makeModule(0, 1)");
        DspInstanceRecord* record = session_.createDsp();
        if (record == nullptr) return problem(answeredNull(kDspCode));
        for (const std::string& text : dspRecordProblems(*record, session_.hostValue())) {
            problem(name + "'s record: " + text);
        }
        expectNewRecord(record, record->object);
        dsps_.push_back({record, name, *record});
    }

    void createGui() {
        if (guis_.size() >= kMaxLive) return closeRandomGui();
        const std::string name = "G" + std::to_string(++guiCount_);
        log("create " + name + ": makeModule(0, 2)");
        GuiInstanceRecord* record = session_.createGui();
        if (record == nullptr) return problem(answeredNull(kGuiCode));
        for (const std::string& text : guiRecordProblems(*record, session_.hostValue())) {
            problem(name + "'s record: " + text);
        }
        expectNewRecord(record, record->object);
        guis_.push_back({record, name, *record});
    }

    // A new instance shares neither its record nor its object with a live one.
    void expectNewRecord(const void* record, const void* object) {
        for (const LiveDsp& live : dsps_) {
            if (live.record == record || live.record->object == object) {
                problem("the new instance shares its record or object with " + live.name);
            }
        }
        for (const LiveGui& live : guis_) {
            if (live.record == record || live.record->object == object) {
                problem("the new instance shares its record or object with " + live.name);
            }
        }
    }

    void setUpDsp() {
        LiveDsp& dsp = someDsp();
        if (random_.chance(50)) {
            constexpr std::array<float, 5> kRates = {44100.0f, 48000.0f, 96000.0f, 8000.0f, 1.0f};
            const float rate = random_.pick(std::span<const float>(kRates));
            log(dsp.name + ": DSP opcode 2 (sample rate " + numberText(rate) + ")");
            expectAnswer(session_.sendDsp(dsp.record, toOpcode(DspOpcode::SetSampleRate), 0, 0,
                                          nullptr, rate),
                         0, "DSP opcode 2");
        } else {
            constexpr std::array<std::int32_t, 5> kSizes = {1024, 256, 64, 1, 4096};
            const std::int32_t size = random_.pick(std::span<const std::int32_t>(kSizes));
            log(dsp.name + ": DSP opcode 3 (block size " + std::to_string(size) + ")");
            expectAnswer(session_.sendDsp(dsp.record, toOpcode(DspOpcode::SetBlockSize), 0, size),
                         0, "DSP opcode 3");
        }
    }

    void openDsp() {
        LiveDsp& dsp = someDsp();
        if (dsp.opened) return describePin();  // the host opens an instance once
        dsp.opened = true;
        log(dsp.name + ": DSP opcode 0 (open)");
        expectAnswer(session_.sendDsp(dsp.record, toOpcode(DspOpcode::Open)), 0, "DSP opcode 0");
    }

    void describePin() {
        LiveDsp& dsp = someDsp();
        const auto count = static_cast<std::int32_t>(session_.pins().size());
        const bool known = count > 0 && random_.chance(kInsideChance);
        constexpr std::array<std::int32_t, 3> kFar = {-1, INT_MIN, INT_MAX};
        const std::int32_t index =
            known
                ? static_cast<std::int32_t>(random_.below(static_cast<std::uint64_t>(count)))
                : (random_.chance(50) ? count : random_.pick(std::span<const std::int32_t>(kFar)));
        const std::string what = "DSP opcode 6 for index " + std::to_string(index);
        log(dsp.name + ": " + what);
        PinDescription description{};
        const ResultWord answer =
            session_.sendDsp(dsp.record, toOpcode(DspOpcode::DescribePin), index, 0, &description);
        if (!known) return expectAnswer(answer, 0, what);
        expectAnswer(answer, 1, what);
        const PinInfo& pin = session_.pins()[static_cast<std::size_t>(index)];
        if (!pin.describesSamePin(pinFromDescription(index, description))) {
            problem(pinLabel(pin) + " is described differently by " + dsp.name);
        }
    }

    void notice() {
        if (session_.pins().empty()) return refresh();
        LiveGui& gui = someGui();
        const auto slot = static_cast<std::size_t>(random_.below(session_.pins().size()));
        const PinInfo& pin = session_.pins()[slot];
        const bool inside = random_.chance(kInsideChance) || choices_[slot].outside.empty();
        const auto& values = inside ? choices_[slot].inside : choices_[slot].outside;
        const std::int32_t word = random_.pick(std::span<const std::int32_t>(values));
        const std::string what = "set " + pin.displayName() + " to " + formatPinValue(pin, word) +
                                 (inside ? "" : " (outside its values)");
        log(gui.name + ": " + what + " and send its notice");
        expectSettled(session_.setPin(gui.record, pin.index, word), what);
    }

    void refresh() {
        LiveGui& gui = someGui();
        log(gui.name + ": a notice for every pin");
        expectSettled(session_.notifyEveryPin(gui.record), "a notice for every pin");
    }

    // An opcode past the side's table, or an event of no known type: answered
    // with 0, and nothing is sent to the host.
    void unknownRequest() {
        constexpr std::array<std::int32_t, 5> kBeyond = {100, 255, -1, INT_MIN, INT_MAX};
        const std::int32_t far = random_.pick(std::span<const std::int32_t>(kBeyond));
        auto roll = random_.below(3);
        std::string what;
        if (sides_ == StressSides::Gui) roll = 1;
        if (sides_ == StressSides::Dsp && roll == 1) roll = 0;
        if (roll == 0) {
            LiveDsp& dsp = someDsp();
            const std::int32_t opcode =
                random_.chance(50) ? far : static_cast<std::int32_t>(kLastDspOpcode + 1);
            what = dsp.name + ": DSP opcode " + std::to_string(opcode);
            log(what);
            expectAnswer(session_.sendDsp(dsp.record, opcode), 0, what);
        } else if (roll == 1) {
            LiveGui& gui = someGui();
            const std::int32_t opcode =
                random_.chance(50) ? far : static_cast<std::int32_t>(kLastGuiOpcode + 1);
            what = gui.name + ": GUI opcode " + std::to_string(opcode);
            log(what);
            expectAnswer(session_.sendGui(gui.record, opcode), 0, what);
        } else {
            LiveDsp& dsp = someDsp();
            constexpr std::array<std::uint32_t, 4> kTypes = {1, 3, 20, 99};
            const std::uint32_t type = random_.pick(std::span<const std::uint32_t>(kTypes));
            what = dsp.name + ": an event of type " + std::to_string(type);
            log(what);
            DspEvent event{0, type, randomBits(), randomBits(), randomBits(), 0};
            session_.sendEvent(dsp.record, event);
        }
        for (const HostRequest& request : session_.requests()) {
            problem(what + " sent " + hostRequestText(request.side, request.opcode));
        }
    }

    void closeRandomDsp() {
        if (dsps_.empty()) return createDsp();
        closeDsp(static_cast<std::size_t>(random_.below(dsps_.size())));
    }
    void closeRandomGui() {
        if (guis_.empty()) return createGui();
        closeGui(static_cast<std::size_t>(random_.below(guis_.size())));
    }

    void closeDsp(std::size_t position) {
        const LiveDsp dsp = dsps_[position];
        dsps_.erase(dsps_.begin() + static_cast<std::ptrdiff_t>(position));
        log(dsp.name + ": DSP opcode 1 (close)");
        expectAnswer(session_.close(dsp.record), 1, dsp.name + "'s DSP opcode 1 (close)");
    }
    void closeGui(std::size_t position) {
        const LiveGui gui = guis_[position];
        guis_.erase(guis_.begin() + static_cast<std::ptrdiff_t>(position));
        log(gui.name + ": GUI opcode 1 (close)");
        expectAnswer(session_.close(gui.record), 1, gui.name + "'s GUI opcode 1 (close)");
    }

    void expectAnswer(ResultWord answer, ResultWord expected, const std::string& what) {
        if (answer != expected) {
            problem(what + " answered " + std::to_string(answer) + ", not " +
                    std::to_string(expected));
        }
    }

    void expectSettled(const StepOutcome& outcome, const std::string& what) {
        if (!outcome.settled) {
            problem(what + " does not settle: " + std::to_string(outcome.notices.size()) +
                    " notices");
        }
    }

    // After each operation: the host's faults, and every live record as it was
    // created (a DSP record may name another process routine).
    void inspect() {
        for (const std::string& fault : session_.faults()) problem(fault);
        session_.clearFaults();
        for (const LiveDsp& dsp : dsps_) {
            DspInstanceRecord expected = dsp.created;
            expected.processEntry = dsp.record->processEntry;
            for (const std::string& change : changedWords(*dsp.record, expected)) {
                problem(dsp.name + "'s record changed: " + change);
            }
        }
        for (const LiveGui& gui : guis_) {
            for (const std::string& change : changedWords(*gui.record, gui.created)) {
                problem(gui.name + "'s record changed: " + change);
            }
        }
    }

    // The report: the operation that broke a rule, what broke, and the
    // operations that led to it.
    CheckResult failure() {
        std::vector<std::string> details;
        details.push_back((thread_.empty() ? "" : "on " + thread_ + ", ") + "operation " +
                          std::to_string(log_.back().first) + " of " + std::to_string(operations_) +
                          ": " + log_.back().second);
        details.insert(details.end(), problems_.begin(), problems_.end());
        if (log_.size() > 1) details.emplace_back("leading up to it:");
        for (std::size_t i = 0; i + 1 < log_.size(); ++i) {
            details.push_back("  operation " + std::to_string(log_[i].first) + ": " +
                              log_[i].second);
        }
        return {CheckStatus::Failed, details};
    }

    static std::int32_t toOpcode(DspOpcode opcode) { return static_cast<std::int32_t>(opcode); }
    std::uint32_t randomBits() { return static_cast<std::uint32_t>(random_.word()); }

    HostSession session_;
    SeededRandom random_;
    int operations_;
    StressSides sides_ = StressSides::Both;
    std::optional<std::vector<PinInfo>> pins_;  // given, or read by the run
    std::string thread_;                        // "the audio thread", or empty: the caller's
    std::vector<ValueChoices> choices_;         // by pin index
    std::vector<LiveDsp> dsps_;
    std::vector<LiveGui> guis_;
    int dspCount_ = 0;
    int guiCount_ = 0;
    int current_ = 0;                              // the number of the operation under way
    std::deque<std::pair<int, std::string>> log_;  // the latest operations, the current one last
    std::vector<std::string> problems_;
};

// One side's run on a thread of its own, readied for the plug-in.
void runSideOnThread(const Plugin& plugin, StressRun& run, CheckResult& result) {
    try {
        plugin.enterThread();
        result = run.run();
    } catch (const std::exception& caught) {
        result = {CheckStatus::Failed, {caught.what()}};
    }
}

CheckResult stressOnThreads(const Plugin& plugin, const CheckSettings& settings) {
    std::vector<PinInfo> pins;
    {
        HostSession session(plugin, settings.echo);
        pins = pinTableOf(session).pins;
    }
    StressRun audio(plugin, settings, StressSides::Dsp, settings.seed, pins, "the audio thread");
    StressRun gui(plugin, settings, StressSides::Gui, settings.seed ^ kGuiSeedMask, pins,
                  "the GUI thread");
    CheckResult audioResult;
    CheckResult guiResult;
    std::thread audioThread(runSideOnThread, std::cref(plugin), std::ref(audio),
                            std::ref(audioResult));
    std::thread guiThread(runSideOnThread, std::cref(plugin), std::ref(gui), std::ref(guiResult));
    audioThread.join();
    guiThread.join();
    CheckResult result;
    for (const CheckResult* side : {&audioResult, &guiResult}) {
        if (side->status == CheckStatus::Passed) continue;
        result.status = CheckStatus::Failed;
        result.details.insert(result.details.end(), side->details.begin(), side->details.end());
    }
    return result;
}

}  // namespace

namespace {

CheckResult checkStress(const Plugin& plugin, const CheckSettings& settings) {
    if (settings.stressOnThreads) return stressOnThreads(plugin, settings);
    return StressRun(plugin, settings).run();
}

}  // namespace

const CheckRegistration kStressCheck{
    {.name = "stress",
     .description =
         "random sequences of instances of both sides, opens, notices with values inside and "
         "outside each pin's values, and closes, from a seed (--seed), keep to the interface",
     .runOrder = 210,
     .needs = NeededExports::MakeModule,
     .seeded = true,
     .run = checkStress,
     .failureMeans = "A random sequence of instances, opens, notices (with values inside and "
                     "outside each pin's values) and closes made the plug-in break the interface; "
                     "the message names the operation and the seed.",
     .fix = "Replay it with the command the failure prints (--seed N), with --in-process under a "
            "debugger. Most often a notice brings a value outside the pin's list: check values "
            "with qk::isValueInList or qk::sanitiseListValue rather than trusting them."}};
