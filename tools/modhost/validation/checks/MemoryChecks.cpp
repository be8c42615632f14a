// The memory checks: what the plug-in keeps on the heap over many instances
// and notices, and how it answers when an allocation fails. Both read the
// heap through PluginHeap, which counts only the plug-in's own allocations.
// What a plug-in keeps after a failed allocation is left to heap-growth and
// the in-tree allocation tests: a plug-in whose heap grows anyway would make
// every failure look like a leak.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <qk/binary/DspOpcode.h>

#include "loading/PluginHeap.h"
#include "session/PinValueText.h"
#include "validation/IsolatedCheck.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

// Cycles of a DSP and a GUI instance measured for growth, after the warm-up
// ones in which the plug-in may set up what it keeps for good.
constexpr int kWarmUpCycles = 2;
constexpr int kMeasuredCycles = 100;
// Notices on one GUI instance measured for growth (rounded up to whole
// rounds over every pin's values), after the warm-up rounds.
constexpr int kWarmUpRounds = 2;
constexpr int kMeasuredNotices = 1000;
// Allocations failed in turn, at most, in the allocation-failure check.
constexpr std::uint64_t kMaxFailedAllocations = 2000;

// One notice a check sends: a pin set to one of its values.
struct PinNotice {
    std::int32_t pin;
    std::int32_t word;
    std::string label;  // "pin 0 (Level) set to 1"
};

// Every pin set to each of the values a check gives it, in pin order.
std::vector<PinNotice> everyPinValue(const std::vector<PinInfo>& pins) {
    std::vector<PinNotice> settings;
    for (const PinInfo& pin : pins) {
        for (const std::int32_t word : valuesToTry(pin)) {
            settings.push_back(
                {pin.index, word, pinLabel(pin) + " set to " + formatPinValue(pin, word)});
        }
    }
    return settings;
}

void openDsp(HostSession& session, DspInstanceRecord* dsp) {
    session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::SetSampleRate), 0, 0, nullptr,
                    48000.0f);
    session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::SetBlockSize), 0, 256);
    session.sendDsp(dsp, static_cast<std::int32_t>(DspOpcode::Open));
}

// A DSP instance opened and a GUI instance given every setting, both closed
// again; false when makeModule answered null.
bool runInstanceCycle(HostSession& session, const std::vector<PinNotice>& settings) {
    DspInstanceRecord* dsp = session.createDsp();
    GuiInstanceRecord* gui = session.createGui();
    if (dsp != nullptr) openDsp(session, dsp);
    if (gui != nullptr) {
        for (const PinNotice& setting : settings) session.setPin(gui, setting.pin, setting.word);
    }
    if (gui != nullptr) session.close(gui);
    if (dsp != nullptr) session.close(dsp);
    return dsp != nullptr && gui != nullptr;
}

// "bytes in use grew by 48,000 over 1,000 notices on one GUI instance: 48 bytes a notice".
std::string growthText(std::int64_t growth, std::int64_t count, const std::string& what,
                       const std::string& each) {
    return "bytes in use grew by " + groupedNumber(growth) + " over " + groupedNumber(count) + " " +
           what + ": " + groupedNumber((growth + count / 2) / count) + " bytes a " + each;
}

}  // namespace

namespace {

CheckResult checkHeapGrowth(const Plugin& plugin, const CheckSettings& settings) {
    PluginHeap heap(plugin);
    if (!heap.unavailable().empty()) return {CheckStatus::Skipped, {heap.unavailable()}};
    Findings findings;
    HostSession session(plugin, settings.echo);
    session.setPins(pinTableOf(session).pins);
    const std::vector<PinNotice> values = everyPinValue(session.pins());

    for (int cycle = 0; cycle < kWarmUpCycles; ++cycle) {
        if (!runInstanceCycle(session, values)) {
            findings.fail(answeredNull(kGuiCode) + " or " + answeredNull(kDspCode));
            return findings.result();
        }
    }
    const std::int64_t beforeCycles = heap.bytesInUse();
    for (int cycle = 0; cycle < kMeasuredCycles; ++cycle) runInstanceCycle(session, values);
    const std::int64_t cycleGrowth = heap.bytesInUse() - beforeCycles;
    findings.expect(cycleGrowth <= 0,
                    growthText(cycleGrowth, kMeasuredCycles,
                               "cycles of a DSP and a GUI instance created, opened, given a "
                               "notice for each pin's values and closed",
                               "cycle"));

    GuiInstanceRecord* gui = session.createGui();
    if (gui == nullptr || values.empty()) return findings.result();
    for (int round = 0; round < kWarmUpRounds; ++round) {
        for (const PinNotice& setting : values) session.setPin(gui, setting.pin, setting.word);
    }
    const auto perRound = static_cast<std::int64_t>(values.size());
    const std::int64_t rounds = (kMeasuredNotices + perRound - 1) / perRound;
    const std::int64_t beforeNotices = heap.bytesInUse();
    for (std::int64_t round = 0; round < rounds; ++round) {
        for (const PinNotice& setting : values) session.setPin(gui, setting.pin, setting.word);
    }
    const std::int64_t noticeGrowth = heap.bytesInUse() - beforeNotices;
    findings.expect(noticeGrowth <= 0, growthText(noticeGrowth, rounds * perRound,
                                                  "notices on one GUI instance", "notice"));
    session.close(gui);
    return findings.result();
}

}  // namespace

const CheckRegistration kHeapGrowthCheck{
    {.name = "heap-growth",
     .description = "bytes in use stay level over many create / notice / close cycles and over "
                    "many notices on one instance, after the first ones",
     .runOrder = 170,
     .needs = NeededExports::MakeModule,
     .run = checkHeapGrowth,
     .failureMeans = "The plug-in holds more memory after each cycle of instances, or after each "
                     "notice on one instance, once the first rounds are over: it leaks, and a long "
                     "session in the host runs out of memory.",
     .fix = "Release in onClose or the destructor what an instance allocates, and keep nothing "
            "that a notice allocates; a cache that grows needs a bound."}};

namespace {

// One step of the session the allocation-failure check repeats.
struct Operation {
    std::string name;  // "makeModule(0, 2)", "the notice of pin 0 (Level) set to 1"
    std::function<void(HostSession&, Findings&)> run;
};

// Where each operation's allocations fall in the session's count.
struct OperationAllocations {
    std::uint64_t first;  // the number of its first allocation in the session
    std::uint64_t count;
};

// A session that reaches every allocation a host's use makes the module do:
// both instances created, the DSP side set up, opened and asked for its
// pins, the GUI side given a notice for each pin's values (the text reads
// among them), both closed. An instance that makeModule answered null for
// is left out of the steps that follow: null is a correct answer.
class FailureSession {
public:
    FailureSession(const std::vector<PinInfo>& pins) {
        add("makeModule(0, 1)",
            [this](HostSession& session, Findings&) { dsp_ = session.createDsp(); });
        add("DSP opcodes 2 and 3 (sample rate, block size)",
            [this](HostSession& session, Findings&) {
                if (dsp_ == nullptr) return;
                session.sendDsp(dsp_, static_cast<std::int32_t>(DspOpcode::SetSampleRate), 0, 0,
                                nullptr, 48000.0f);
                session.sendDsp(dsp_, static_cast<std::int32_t>(DspOpcode::SetBlockSize), 0, 256);
            });
        add("DSP opcode 0 (open)", [this](HostSession& session, Findings& findings) {
            if (dsp_ == nullptr) return;
            const ResultWord answer =
                session.sendDsp(dsp_, static_cast<std::int32_t>(DspOpcode::Open));
            findings.expect(answer == 0, "DSP opcode 0 (open) answered " + std::to_string(answer));
        });
        add("makeModule(0, 2)",
            [this](HostSession& session, Findings&) { gui_ = session.createGui(); });
        for (const PinNotice& setting : everyPinValue(pins)) {
            add("the notice of " + setting.label, [this, setting](HostSession& session, Findings&) {
                if (gui_ != nullptr) session.setPin(gui_, setting.pin, setting.word);
            });
        }
        add("GUI opcode 1 (close)", [this](HostSession& session, Findings& findings) {
            if (gui_ == nullptr) return;
            findings.expect(session.close(gui_) == 1, "GUI opcode 1 (close) did not answer 1");
            gui_ = nullptr;
        });
        add("DSP opcode 1 (close)", [this](HostSession& session, Findings& findings) {
            if (dsp_ == nullptr) return;
            findings.expect(session.close(dsp_) == 1, "DSP opcode 1 (close) did not answer 1");
            dsp_ = nullptr;
        });
    }

    const std::vector<Operation>& operations() const { return operations_; }
    void reset() { dsp_ = nullptr, gui_ = nullptr; }

private:
    void add(std::string name, std::function<void(HostSession&, Findings&)> run) {
        operations_.push_back({std::move(name), std::move(run)});
    }

    std::vector<Operation> operations_;
    DspInstanceRecord* dsp_ = nullptr;
    GuiInstanceRecord* gui_ = nullptr;
};

// What a session makes when no allocation fails.
struct SessionAllocations {
    std::vector<OperationAllocations> operations;  // in the order they run
    std::uint64_t total = 0;
};

SessionAllocations countAllocations(const Plugin& plugin, const CheckSettings& settings,
                                    const std::vector<PinInfo>& pins, FailureSession& run,
                                    PluginHeap& heap) {
    SessionAllocations counts;
    HostSession session(plugin, settings.echo);
    session.setPins(pins);
    Findings ignored;
    run.reset();
    const std::uint64_t start = heap.allocations();
    for (const Operation& operation : run.operations()) {
        const std::uint64_t before = heap.allocations();
        operation.run(session, ignored);
        counts.operations.push_back({before - start + 1, heap.allocations() - before});
    }
    counts.total = heap.allocations() - start;
    return counts;
}

// "1st", "2nd", "3rd", "4th", "11th", "21st".
std::string ordinal(std::uint64_t n) {
    const std::uint64_t lastTwo = n % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

// "allocation 5 (the 2nd during makeModule(0, 2))".
std::string allocationName(std::uint64_t k, const std::vector<Operation>& operations,
                           const std::vector<OperationAllocations>& counts) {
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (k >= counts[i].first && k < counts[i].first + counts[i].count) {
            return "allocation " + std::to_string(k) + " (the " + ordinal(k - counts[i].first + 1) +
                   " during " + operations[i].name + ")";
        }
    }
    return "allocation " + std::to_string(k);
}

}  // namespace

namespace {

CheckResult checkAllocationFailure(const Plugin& plugin, const CheckSettings& settings) {
    PluginHeap heap(plugin);
    if (!heap.unavailable().empty()) return {CheckStatus::Skipped, {heap.unavailable()}};
    Findings findings;
    std::vector<PinInfo> pins;
    {
        HostSession session(plugin, settings.echo);
        pins = pinTableOf(session).pins;
    }
    FailureSession run(pins);
    // The first session may set up what the plug-in keeps for good; the
    // second one's allocations are those every later session makes.
    countAllocations(plugin, settings, pins, run, heap);
    const SessionAllocations counts = countAllocations(plugin, settings, pins, run, heap);
    for (std::uint64_t k = 1; k <= std::min(counts.total, kMaxFailedAllocations); ++k) {
        const std::string failing = allocationName(k, run.operations(), counts.operations);
        reportProgress(failing + " fails");
        Findings found;
        {
            HostSession session(plugin, settings.echo);
            session.setPins(pins);
            run.reset();
            heap.failAllocation(k);
            for (const Operation& operation : run.operations()) {
                try {
                    operation.run(session, found);
                } catch (const std::exception& error) {
                    found.fail("an exception left the plug-in during " + operation.name + ": " +
                               error.what());
                } catch (...) {
                    found.fail("an exception left the plug-in during " + operation.name);
                }
            }
            heap.failAllocation(0);
            found.addAll(session.faults());
        }
        for (const std::string& problem : found.result().details) {
            findings.fail("with " + failing + " failing: " + problem);
        }
        if (findings.anyFailure()) break;
    }
    return findings.result();
}

}  // namespace

const CheckRegistration kAllocationFailureCheck{
    {.name = "allocation-failure",
     .description = "with each allocation the plug-in makes failing in turn, makeModule answers "
                    "null or a working instance that closes, and nothing crashes or throws",
     .runOrder = 180,
     .needs = NeededExports::MakeModule,
     .run = checkAllocationFailure,
     .failureMeans =
         "With one of the plug-in's allocations failing, it crashed or threw, instead of "
         "makeModule answering null or the instance going on without what it could not get.",
     .fix = "Allocate with new (std::nothrow) and check for null; use the std::nothrow forms of "
            "the layer (qk::ListWalk, readWideText(std::nothrow)) and handle their std::nullopt."}};
