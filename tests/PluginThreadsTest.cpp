// Every registered plug-in called from eight threads at once, as a host with
// several threads calls them: each thread describes each module and creates,
// drives and closes instances of its own. The exports and the DSP side may
// run on any thread at the same time. The GUI side shares one pin accessor
// among all GUI instances of a library and so relies on the host calling a
// library's GUI instances from one thread at a time: the threads here do
// that, each library's GUI calls under that library's lock, while creating
// GUI instances stays free. Every thread must see exactly what one thread
// alone sees; run under ThreadSanitizer (native-tsan) this shows that no
// other state is shared.
#include <array>
#include <cstdint>
#include <deque>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/ModuleDescription.h>
#include <qk/binary/PinDescription.h>

#include "InterfaceCalls.h"
#include "LoadedPlugin.h"
#include "RecordingHost.h"
#include "RegisteredPlugin.h"

using namespace qk;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 100;
// The GUI runs differ in their starting pin values, repeating after this many.
constexpr int kPatterns = 4;

// What one library does, as one thread alone sees it.
struct Behaviour {
    std::vector<std::int32_t> openRequests;  // the opcodes a DSP open sends
    std::string lastPinName;                 // DSP opcode 6 for the last pin
    // The host's pin values after each pattern's GUI run.
    std::array<std::vector<std::int32_t>, kPatterns> pinsAfterGuiRun;
};

struct Library {
    explicit Library(const RegisteredPlugin& registered)
        : name(registered.name), plugin(pluginPath(name)), pins(plugin.pinCount()) {}
    std::string name;
    LoadedPlugin plugin;
    std::int32_t pins;
    Behaviour expected;
    std::mutex guiCalls;  // one thread at a time in the library's GUI instances
};

// What one thread saw: the number of answers that were not as expected, and
// the address DSP opcode 13 answered in each library.
struct ThreadReport {
    int wrongAnswers = 0;
    std::vector<ResultWord> routineInfo;
};

void expectAnswer(bool right, ThreadReport& report) {
    if (!right) ++report.wrongAnswers;
}

// One DSP instance's life; answers what Behaviour records of it and the
// address of the library's routine record (DSP opcode 13).
ResultWord driveDsp(Library& library, RecordingHost& host, Behaviour& seen, ThreadReport& report) {
    auto* record = static_cast<DspInstanceRecord*>(
        library.plugin.makeModule(0, 1, RecordingHost::callback(), host.hostValue()));
    expectAnswer(record != nullptr, report);
    if (record == nullptr) return 0;
    host.clearCalls();
    expectAnswer(callDspDispatcher(record, 0, 0, 0, nullptr, 0.0f) == 0, report);
    seen.openRequests = host.opcodes();
    callDspDispatcher(record, 2, 0, 0, nullptr, 96000.0f);
    callDspDispatcher(record, 3, 0, 64, nullptr, 0.0f);
    callDspDispatcher(record, 8, 2, 0, nullptr, 0.0f);
    PinDescription description{};
    expectAnswer(callDspDispatcher(record, 6, library.pins - 1, 0, &description, 0.0f) == 1,
                 report);
    seen.lastPinName = description.name != nullptr ? description.name : "";
    // The library's one routine record: the same address on every thread.
    const ResultWord routineInfo = callDspDispatcher(record, 13, 0, 0, nullptr, 0.0f);
    DspEvent event{0, 0, 3, 0, 1, 0};
    callDspEvent(record, &event);
    callDspProcess(record);
    expectAnswer(callDspDispatcher(record, 1, 0, 0, nullptr, 0.0f) == 1, report);
    return routineInfo;
}

// One GUI instance: the pins start from the pattern's values, then a notice
// for each pin in turn; the host's values afterwards are what it did.
std::vector<std::int32_t> driveGui(Library& library, RecordingHost& host, ThreadReport& report,
                                   int pattern) {
    auto* record = static_cast<GuiInstanceRecord*>(
        library.plugin.makeModule(0, 2, RecordingHost::callback(), host.hostValue()));
    expectAnswer(record != nullptr, report);
    if (record == nullptr) return {};
    const std::lock_guard<std::mutex> oneThreadAtATime(library.guiCalls);
    for (std::int32_t pin = 0; pin < library.pins; ++pin)
        host.setPin(pin, (pattern >> (pin % 2)) & 1);
    for (std::int32_t pin = 0; pin < library.pins; ++pin) {
        expectAnswer(callGuiDispatcher(record, 7, pin, 0, nullptr, 0.0f) == 0, report);
    }
    std::vector<std::int32_t> values;
    for (std::int32_t pin = 0; pin < library.pins; ++pin) values.push_back(host.pin(pin));
    expectAnswer(callGuiDispatcher(record, 1, 0, 0, nullptr, 0.0f) == 1, report);
    return values;
}

// What one thread alone sees of the library: the reference for the others.
Behaviour behaviourAlone(Library& library) {
    RecordingHost host;
    host.setPinCount(library.pins);
    ThreadReport ignored;
    Behaviour alone;
    driveDsp(library, host, alone, ignored);
    for (int pattern = 0; pattern < kPatterns; ++pattern) {
        alone.pinsAfterGuiRun[static_cast<std::size_t>(pattern)] =
            driveGui(library, host, ignored, pattern);
    }
    return alone;
}

void driveEveryLibrary(std::deque<Library>& libraries, RecordingHost& host, ThreadReport& report) {
    report.routineInfo.assign(libraries.size(), 0);
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t which = 0; which < libraries.size(); ++which) {
            Library& library = libraries[which];
            host.setPinCount(library.pins);
            ModuleDescription description{};
            expectAnswer(library.plugin.getModuleProperties(0, &description) == 1, report);
            expectAnswer(description.interfaceVersion == 2230 && description.displayName != nullptr,
                         report);
            Behaviour seen;
            report.routineInfo[which] = driveDsp(library, host, seen, report);
            expectAnswer(seen.openRequests == library.expected.openRequests, report);
            expectAnswer(seen.lastPinName == library.expected.lastPinName, report);
            const int pattern = round % kPatterns;
            expectAnswer(driveGui(library, host, report, pattern) ==
                             library.expected.pinsAfterGuiRun[static_cast<std::size_t>(pattern)],
                         report);
            host.clearCalls();
        }
    }
}

TEST(PluginThreadsTest, EightThreadsDescribeCreateDriveAndCloseTheirOwnInstances) {
    std::deque<Library> libraries;  // a mutex never moves
    for (const RegisteredPlugin& registered : registeredPlugins()) {
        Library& library = libraries.emplace_back(registered);
        ASSERT_TRUE(library.plugin.loaded()) << library.name << ": " << library.plugin.error();
        ASSERT_GE(library.pins, 1) << library.name << " describes no pin";
        library.expected = behaviourAlone(library);
    }

    // Each thread has a host of its own; they are all made before any thread starts.
    std::array<RecordingHost, kThreads> hosts;
    std::array<ThreadReport, kThreads> reports;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();  // all eight begin together
            driveEveryLibrary(libraries, hosts[t], reports[t]);
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(reports[t].wrongAnswers, 0) << "thread " << t;
        EXPECT_EQ(reports[t].routineInfo, reports[0].routineInfo) << "thread " << t;
    }
    for (std::size_t which = 0; which < libraries.size(); ++which) {
        EXPECT_NE(reports[0].routineInfo[which], 0) << libraries[which].name;
        for (std::size_t other = 0; other < which; ++other) {
            EXPECT_NE(reports[0].routineInfo[which], reports[0].routineInfo[other])
                << "each library has its own: " << libraries[which].name << " and "
                << libraries[other].name;
        }
    }
}

}  // namespace
