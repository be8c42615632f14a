// Several threads at once, each driving instances of its own, as a host
// with several threads does. The exports and the DSP side may be called from
// any thread at any time. The GUI side may rely on the host calling a
// library's GUI instances from one thread at a time (all GUI instances of a
// library share one pin accessor), so the GUI calls here take turns under
// one lock, interleaved between the threads, while creating GUI instances
// stays free. What the host can check is then that no other state is shared:
// every thread sees exactly what one thread alone sees. A race that happens
// not to change an answer shows only under ThreadSanitizer (native-tsan).
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/ModuleDescription.h>
#include <qk/binary/PinDescription.h>

#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"

using namespace qk;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 25;
// The GUI runs differ in the pins' starting values, repeating after this many.
constexpr int kPatterns = 4;

// What one round shows of the module: the answers of a DSP instance's life
// and the pin values a GUI run leaves.
struct Behaviour {
    std::string displayName;                 // getModuleProperties(0)
    std::vector<std::int32_t> openRequests;  // the host opcodes a DSP open sends
    std::string lastPinName;                 // DSP opcode 6 for the last pin
    ResultWord closeAnswers = 0;             // the two closes' answers, added
    std::vector<std::int32_t> pinsAfterGuiRun;

    bool operator==(const Behaviour&) const = default;
};

// The host of one thread: it answers its own instances only and holds one
// set of GUI pin values (its thread drives one GUI instance at a time).
class ThreadHost {
public:
    explicit ThreadHost(std::int32_t pins) : pins_(static_cast<std::size_t>(pins), 0) {}

    [[gnu::force_align_arg_pointer]] static ResultWord QK_CDECL callback(void*, std::int32_t opcode,
                                                                         std::int32_t index,
                                                                         std::int32_t value,
                                                                         void* pointer, float) {
        return current == nullptr ? 0 : current->answer(opcode, index, value, pointer);
    }

    std::vector<std::int32_t>& pins() { return pins_; }
    std::vector<std::int32_t>& requests() { return requests_; }

    static thread_local ThreadHost* current;

private:
    ResultWord answer(std::int32_t opcode, std::int32_t index, std::int32_t value, void* pointer) {
        requests_.push_back(opcode);
        const bool pinKnown = index >= 0 && static_cast<std::size_t>(index) < pins_.size();
        if (opcode == static_cast<std::int32_t>(GuiHostOpcode::ReadValue) && pinKnown &&
            pointer != nullptr) {
            *static_cast<std::int32_t*>(pointer) = pins_[static_cast<std::size_t>(index)];
        } else if (opcode == static_cast<std::int32_t>(GuiHostOpcode::WriteValue) && pinKnown) {
            pins_[static_cast<std::size_t>(index)] = value;
        } else if (opcode == static_cast<std::int32_t>(DspHostOpcode::PinCount)) {
            return static_cast<ResultWord>(pins_.size());
        }
        return 0;
    }

    std::vector<std::int32_t> pins_;
    std::vector<std::int32_t> requests_;
};

thread_local ThreadHost* ThreadHost::current = nullptr;

struct Library {
    const Plugin& plugin;
    std::int32_t pins;
    std::mutex guiCalls;  // one thread at a time in the library's GUI instances
};

ResultWord sendDsp(DspInstanceRecord* record, DspOpcode opcode, std::int32_t index = 0,
                   std::int32_t value = 0, void* pointer = nullptr, float floatValue = 0.0f) {
    return record->dispatcherEntry(record, static_cast<std::int32_t>(opcode), index, value, pointer,
                                   floatValue);
}

ResultWord sendGui(GuiInstanceRecord* record, GuiOpcode opcode, std::int32_t index = 0) {
    return record->dispatcherEntry(record, static_cast<std::int32_t>(opcode), index, 0, nullptr,
                                   0.0f);
}

// One round on the calling thread: the description, a DSP instance's life
// and a GUI run from the pattern's starting values.
Behaviour runRound(Library& library, ThreadHost& host, int pattern) {
    Behaviour seen;
    ModuleDescription description{};
    if (library.plugin.getModuleProperties()(0, &description) == 1 &&
        description.displayName != nullptr) {
        seen.displayName = description.displayName;
    }
    const MakeModuleFunction make = library.plugin.makeModule();
    auto* dsp = static_cast<DspInstanceRecord*>(
        make(0, kDspCode, &ThreadHost::callback, reinterpret_cast<HostValue>(&host)));
    if (dsp != nullptr && dsp->dispatcherEntry != nullptr) {
        sendDsp(dsp, DspOpcode::SetSampleRate, 0, 0, nullptr, 96000.0f);
        sendDsp(dsp, DspOpcode::SetBlockSize, 0, 64);
        host.requests().clear();
        sendDsp(dsp, DspOpcode::Open);
        seen.openRequests = host.requests();
        PinDescription pin{};
        if (sendDsp(dsp, DspOpcode::DescribePin, library.pins - 1, 0, &pin) == 1 &&
            pin.name != nullptr) {
            seen.lastPinName = pin.name;
        }
        seen.closeAnswers += sendDsp(dsp, DspOpcode::Close);
    }
    auto* gui = static_cast<GuiInstanceRecord*>(
        make(0, kGuiCode, &ThreadHost::callback, reinterpret_cast<HostValue>(&host)));
    if (gui != nullptr && gui->dispatcherEntry != nullptr) {
        const std::lock_guard<std::mutex> oneThreadAtATime(library.guiCalls);
        for (std::size_t pin = 0; pin < host.pins().size(); ++pin) {
            host.pins()[pin] = (pattern >> (pin % 2)) & 1;
        }
        for (std::int32_t pin = 0; pin < library.pins; ++pin) {
            sendGui(gui, GuiOpcode::PinChanged, pin);
        }
        seen.pinsAfterGuiRun = host.pins();
        seen.closeAnswers += sendGui(gui, GuiOpcode::Close);
    }
    return seen;
}

std::string wordsText(const std::vector<std::int32_t>& words) {
    std::string text;
    for (const std::int32_t word : words) text += (text.empty() ? "" : ", ") + std::to_string(word);
    return "(" + text + ")";
}

// What differs between two rounds, in words.
std::string difference(const Behaviour& seen, const Behaviour& alone) {
    if (seen.displayName != alone.displayName) {
        return "getModuleProperties(0) gave the name \"" + seen.displayName +
               "\", where one thread alone gets \"" + alone.displayName + "\"";
    }
    if (seen.openRequests != alone.openRequests) {
        return "DSP opcode 0 (open) sent the host opcodes " + wordsText(seen.openRequests) +
               ", where one thread alone sees " + wordsText(alone.openRequests);
    }
    if (seen.lastPinName != alone.lastPinName) {
        return "DSP opcode 6 named the last pin \"" + seen.lastPinName +
               "\", where one thread alone sees \"" + alone.lastPinName + "\"";
    }
    if (seen.closeAnswers != alone.closeAnswers) return "a close answered otherwise";
    return "a GUI run left the pins at " + wordsText(seen.pinsAfterGuiRun) +
           ", where one thread alone leaves " + wordsText(alone.pinsAfterGuiRun);
}

}  // namespace

namespace {

CheckResult checkThreads(const Plugin& plugin, const CheckSettings& settings) {
    if (plugin.allocatesThroughLoader()) {
        return {CheckStatus::Skipped,
                {"the PE loader gives DLL code the thread environment of the thread that loaded "
                 "it, so modhost calls a DLL from that thread only"}};
    }
    if (plugin.getModuleProperties() == nullptr) {
        return {CheckStatus::Skipped, {"getModuleProperties is not exported"}};
    }
    Findings findings;
    std::int32_t pins = 0;
    {
        HostSession session(plugin, settings.echo);
        pins = static_cast<std::int32_t>(pinTableOf(session).pins.size());
    }
    if (pins == 0) return findings.result();
    Library library{plugin, pins, {}};

    std::vector<Behaviour> alone;
    {
        ThreadHost host(pins);
        ThreadHost::current = &host;
        for (int pattern = 0; pattern < kPatterns; ++pattern) {
            alone.push_back(runRound(library, host, pattern));
        }
        ThreadHost::current = nullptr;
    }

    std::mutex reportLock;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ThreadHost host(pins);
            ThreadHost::current = &host;
            for (int round = 0; round < kRounds; ++round) {
                const int pattern = (round + t) % kPatterns;
                const Behaviour seen = runRound(library, host, pattern);
                const Behaviour& expected = alone[static_cast<std::size_t>(pattern)];
                if (seen == expected) continue;
                const std::lock_guard<std::mutex> one(reportLock);
                findings.fail("thread " + std::to_string(t + 1) + " of " +
                              std::to_string(kThreads) + ", round " + std::to_string(round + 1) +
                              ": " + difference(seen, expected));
            }
            ThreadHost::current = nullptr;
        });
    }
    for (std::thread& thread : threads) thread.join();
    return findings.result();
}

}  // namespace

const CheckRegistration kThreadsCheck{
    {.name = "threads",
     .description = "instances driven from several threads at once, GUI calls one thread at a "
                    "time, each thread seeing what one thread alone sees",
     .runOrder = 190,
     .needs = NeededExports::MakeModule,
     .run = checkThreads,
     .failureMeans =
         "Instances driven from several threads at once saw something other than one thread alone "
         "sees: they share state (a static or global variable) that is not safe to share.",
     .fix = "Keep state in members of the instance. The host calls DSP instances on several "
            "threads at once, and GUI instances one thread at a time: what every instance of the "
            "library shares must be constant, or guarded."}};
