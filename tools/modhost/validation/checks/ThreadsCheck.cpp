// Several threads at once, each driving instances of its own, as a host
// with several threads does, in two runs.
//
// In the first, a GUI thread drives a GUI instance and two audio threads a
// DSP instance each, every one with a script of its own, in lockstep: one
// thread runs at a time, and it hands the turn to the next at the end of
// each step and at every request its instance sends the host (the GUI
// thread's call is then still under way: another thread's DSP call runs in
// the middle of it, as it can on a host's audio thread). The order follows
// the scripts alone, so a static that instances on different threads share
// (a counter, a scratch buffer a call writes before it calls the host and
// reads after) changes an answer in every run: each instance must answer as
// in its run alone, which happens in a child process started before any
// instance exists. A thread that does not hand its turn on (the plug-in
// holds a lock while it calls the host, and another thread waits for it)
// ends the lockstep after a while; the threads then run freely.
//
// In the second, four threads run freely. The exports and the DSP side may
// be called from any thread at any time. The GUI side may rely on the host
// calling a library's GUI instances from one thread at a time (all GUI
// instances of a library share one pin accessor), so the GUI calls there
// take turns under one lock, interleaved between the threads, while creating
// GUI instances stays free. Every thread must see what one thread alone
// sees. A race that happens not to change an answer shows only under
// ThreadSanitizer (native-tsan), which the lockstep's hand-offs hide from it.
//
// Every thread readies itself for the plug-in first (Plugin::enterThread:
// a DLL's thread gets its thread environment from the loader).
#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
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

#include "session/PinValueText.h"
#include "validation/checks/CheckSupport.h"
#include "validation/checks/Findings.h"
#include "validation/checks/InstanceScripts.h"

using namespace qk;

namespace {

// The lockstep run: its scripts, fixed so that every run gives the same.
constexpr int kLockstepSteps = 10;
constexpr std::uint64_t kLockstepSeed = 0x7EAD5;
// How long a thread waits for its turn before the lockstep is given up.
constexpr auto kPatience = std::chrono::seconds(2);

// A thread of the lockstep run and the instance it drives.
struct HostThread {
    std::string name;  // "the GUI thread"
    InstanceScript script;
};

// A stretch of a step that a thread ran with the turn.
struct Stretch {
    std::size_t thread;
    std::size_t step;
};

// The turn of the lockstep run: which thread may run, handed on in a fixed
// round, and every stretch in the order they ran.
class Turns {
public:
    explicit Turns(std::size_t threads) : done_(threads, false) {}

    // Waits for `thread`'s turn (or until the lockstep is given up), which
    // it then spends on `step`.
    void take(std::size_t thread, std::size_t step) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, kPatience, [&] { return free_ || holder_ == thread; })) {
            free_ = true;
            changed_.notify_all();
        }
        stretches_.push_back({thread, step});
    }
    void handOn(std::size_t thread, std::size_t step) {
        pass(thread, false);
        take(thread, step);
    }
    void finish(std::size_t thread) { pass(thread, true); }

    // Valid once every thread has finished.
    const std::vector<Stretch>& stretches() const { return stretches_; }

private:
    void pass(std::size_t thread, bool done) {
        const std::lock_guard lock(mutex_);
        done_[thread] = done;
        for (std::size_t k = 1; k <= done_.size(); ++k) {
            const std::size_t next = (thread + k) % done_.size();
            if (done_[next]) continue;
            holder_ = next;
            break;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> done_;
    std::size_t holder_ = 0;
    bool free_ = false;  // the lockstep was given up
    std::vector<Stretch> stretches_;
};

std::vector<HostThread> lockstepThreads(const std::vector<PinInfo>& pins) {
    std::vector<InstanceScript> scripts =
        makeInstanceScripts(pins, 1, 2, kLockstepSteps, kLockstepSeed);
    return {{"the GUI thread", std::move(scripts[0])},
            {"audio thread 1", std::move(scripts[1])},
            {"audio thread 2", std::move(scripts[2])}};
}

// One thread of the lockstep run: its script, in a session of its own,
// handing the turn on after each step and at each request.
void runLockstepThread(const Plugin& plugin, const CheckSettings& settings,
                       const std::vector<PinInfo>& pins, const HostThread& thread, std::size_t me,
                       Turns& turns, ScriptRecord& seen, std::string& error) {
    std::size_t step = 0;
    turns.take(me, step);
    try {
        plugin.enterThread();
        ScriptSession run(plugin, settings, pins);
        run.session().onRequest = [&] { turns.handOn(me, step); };
        void* record = nullptr;
        for (; step < thread.script.steps.size(); ++step) {
            seen.push_back(run.perform(record, thread.script, thread.script.steps[step]));
            if (step + 1 < thread.script.steps.size()) turns.handOn(me, step + 1);
        }
    } catch (const std::exception& caught) {
        error = caught.what();
    }
    turns.finish(me);
}

// "DSP instance 1's step 4, DSP opcode 13 (audio thread 1)".
std::string stretchText(const std::vector<HostThread>& threads, const Stretch& stretch,
                        const std::vector<PinInfo>& pins) {
    const HostThread& thread = threads[stretch.thread];
    return thread.script.name + "'s step " + std::to_string(stretch.step + 1) + ", " +
           scriptStepText(thread.script.steps[stretch.step], pins) + " (" + thread.name + ")";
}

// What ran on the other threads in the middle of `thread`'s step (the first
// step of each, and how many more), or else just before it.
std::string otherThreadsText(const std::vector<HostThread>& threads,
                             const std::vector<Stretch>& stretches, std::size_t thread,
                             std::size_t step, const std::vector<PinInfo>& pins) {
    std::size_t first = stretches.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        if (stretches[i].thread != thread || stretches[i].step != step) continue;
        first = std::min(first, i);
        last = i;
    }
    if (first == stretches.size()) return "";
    std::vector<Stretch> during;  // each other step once, in the order they began
    for (std::size_t i = first; i < last; ++i) {
        const Stretch& other = stretches[i];
        const bool listed = std::any_of(during.begin(), during.end(), [&](const Stretch& known) {
            return known.thread == other.thread && known.step == other.step;
        });
        if (other.thread != thread && !listed) during.push_back(other);
    }
    if (during.empty()) {
        for (std::size_t i = first; i-- > 0;) {
            if (stretches[i].thread != thread) {
                return "; it came after " + stretchText(threads, stretches[i], pins);
            }
        }
        return "";
    }
    std::string text = "; in the middle of it ran ";
    std::vector<std::size_t> named;  // the threads whose first step is named
    std::size_t more = 0;
    for (const Stretch& other : during) {
        if (std::find(named.begin(), named.end(), other.thread) != named.end()) {
            ++more;
            continue;
        }
        text += (named.empty() ? "" : ", ") + stretchText(threads, other, pins);
        named.push_back(other.thread);
    }
    if (more > 0) text += " and " + std::to_string(more) + " more steps of theirs";
    return text;
}

// The lockstep run, each thread's record against its run alone.
void checkLockstep(const Plugin& plugin, const CheckSettings& settings,
                   const std::vector<PinInfo>& pins, Findings& findings) {
    const std::vector<HostThread> threads = lockstepThreads(pins);
    std::vector<InstanceScript> scripts;
    for (const HostThread& thread : threads) scripts.push_back(thread.script);
    const std::vector<AloneRun> alone = runScriptsAlone(plugin, settings, pins, scripts);
    for (std::size_t t = 0; t < threads.size(); ++t) {
        if (!alone[t].finished) findings.fail(threads[t].script.name + ": " + alone[t].why);
    }

    Turns turns(threads.size());
    std::vector<ScriptRecord> seen(threads.size());
    std::vector<std::string> errors(threads.size());
    std::vector<std::thread> running;
    for (std::size_t t = 0; t < threads.size(); ++t) {
        running.emplace_back(runLockstepThread, std::cref(plugin), std::cref(settings),
                             std::cref(pins), std::cref(threads[t]), t, std::ref(turns),
                             std::ref(seen[t]), std::ref(errors[t]));
    }
    for (std::thread& thread : running) thread.join();

    for (std::size_t t = 0; t < threads.size(); ++t) {
        const HostThread& thread = threads[t];
        if (!errors[t].empty()) findings.fail(thread.name + ": " + errors[t]);
        if (!alone[t].finished) continue;
        const ScriptRecord& aloneRecord = alone[t].record;
        for (std::size_t step = 0; step < seen[t].size() && step < aloneRecord.size(); ++step) {
            if (seen[t][step] == aloneRecord[step]) continue;
            findings.fail(thread.script.name + " on " + thread.name +
                          " differs from its run alone at its step " + std::to_string(step + 1) +
                          ", " + scriptStepText(thread.script.steps[step], pins) + ": " +
                          firstLineDifference(seen[t][step], aloneRecord[step]) +
                          otherThreadsText(threads, turns.stretches(), t, step, pins));
            break;
        }
    }
}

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
    const std::vector<PinInfo>& pinTable;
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

// The word a GUI run starts a pin at: 0, or for `one` 1 (1.0 on a float pin).
std::int32_t startingWord(const PinInfo& pin, int one) {
    if (one == 0) return 0;
    return pin.isFloat() ? std::bit_cast<std::int32_t>(1.0f) : 1;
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
            host.pins()[pin] = startingWord(library.pinTable[pin], (pattern >> (pin % 2)) & 1);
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

// The pins' values as a user reads them: a float pin's as a number.
std::string pinValuesText(const std::vector<std::int32_t>& words,
                          const std::vector<PinInfo>& pinTable) {
    std::string text;
    for (std::size_t pin = 0; pin < words.size() && pin < pinTable.size(); ++pin) {
        text += (text.empty() ? "" : ", ") + formatPinValue(pinTable[pin], words[pin]);
    }
    return "(" + text + ")";
}

// What differs between two rounds, in words.
std::string difference(const Behaviour& seen, const Behaviour& alone,
                       const std::vector<PinInfo>& pinTable) {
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
    return "a GUI run left the pins at " + pinValuesText(seen.pinsAfterGuiRun, pinTable) +
           ", where one thread alone leaves " + pinValuesText(alone.pinsAfterGuiRun, pinTable);
}

}  // namespace

namespace {

CheckResult checkThreads(const Plugin& plugin, const CheckSettings& settings) {
    if (plugin.getModuleProperties() == nullptr) {
        return {CheckStatus::Skipped, {"getModuleProperties is not exported"}};
    }
    Findings findings;
    std::vector<PinInfo> pinTable;
    {
        HostSession session(plugin, settings.echo);
        pinTable = pinTableOf(session).pins;
    }
    const auto pins = static_cast<std::int32_t>(pinTable.size());
    if (pins == 0) return findings.result();
    // The free run's findings would depend on timing: it runs once the lockstep passes.
    checkLockstep(plugin, settings, pinTable, findings);
    if (findings.anyFailure()) return findings.result();
    Library library{plugin, pinTable, pins, {}};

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
            try {
                plugin.enterThread();
            } catch (const std::exception& caught) {
                const std::lock_guard<std::mutex> one(reportLock);
                findings.fail("thread " + std::to_string(t + 1) + ": " + caught.what());
                return;
            }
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
                              ": " + difference(seen, expected, pinTable));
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
                    "time (a GUI thread and two audio threads in lockstep, DSP calls in the "
                    "middle of GUI calls, then four threads freely), each seeing what one thread "
                    "alone sees",
     .runOrder = 190,
     .needs = NeededExports::MakeModule,
     .run = checkThreads,
     .failureMeans =
         "Instances driven from several threads at once saw something other than one thread alone "
         "sees: they share state (a static or global variable) that is not safe to share, such "
         "as a scratch buffer a GUI call fills before it calls the host and reads after, which a "
         "DSP call on the audio thread overwrites meanwhile. The message names the instance, its "
         "thread, its first step that differs, what it did there and alone, and what the other "
         "threads ran in the middle of it.",
     .fix = "Keep state in members of the instance. The host calls DSP instances on several "
            "threads at once, and GUI instances one thread at a time: what every instance of the "
            "library shares must be constant, or guarded."}};
