// The small runtime's start-up (host_interface/src/SmallRuntimeStartup.cpp)
// under the loader, which calls the DLL's entry point at load and unload,
// and at each thread's attach and detach, as Windows does: the test plug-in
// StaticLifetime (tests/plugins) holds heap blocks in static objects, and
// reports the order they were constructed in; StartupOrder journals its
// static objects' constructions and destructions, built with each runtime,
// so the small runtime's start-up is compared with mingw's own.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/PluginExports.h>

#include "DllHeap.h"
#include "PeError.h"
#include "PeModule.h"
#include "StartupOrderJournal.h"
#include "ThreadEnvironment.h"

using namespace qk;

namespace {

constexpr std::int32_t kLifetimeInPin = 0;
constexpr std::int32_t kLifetimeOrderPin = 1;
constexpr std::int32_t kOrderNotWritten = -1;

// The last value the plug-in wrote to its Order pin.
std::int32_t writtenOrder = kOrderNotWritten;

[[gnu::force_align_arg_pointer]] ResultWord QK_CDECL
lifetimeHost(void* /*record*/, std::int32_t opcode, std::int32_t index, std::int32_t value,
             void* /*pointer*/, float /*floatValue*/) {
    if (opcode == toWord(GuiHostOpcode::WriteValue) && index == kLifetimeOrderPin) {
        writtenOrder = value;
    }
    return 0;
}

// A GUI instance of the plug-in, sent one notice of In, then closed: what
// it wrote to Order.
std::int32_t orderAfterANotice(const pe::PeModule& module) {
    writtenOrder = kOrderNotWritten;
    const auto make = reinterpret_cast<MakeModuleFunction>(module.findExport(kMakeModuleName));
    auto* gui = static_cast<GuiInstanceRecord*>(make(0, 2, &lifetimeHost, 0));
    if (gui == nullptr) return kOrderNotWritten;
    gui->dispatcherEntry(gui, static_cast<std::int32_t>(GuiOpcode::PinChanged), kLifetimeInPin, 0,
                         nullptr, 0.0f);
    gui->dispatcherEntry(gui, static_cast<std::int32_t>(GuiOpcode::Close), 0, 0, nullptr, 0.0f);
    return writtenOrder;
}

// Loaded, the DLL's two static objects hold their blocks, constructed in
// the order of their definitions; a notice constructs the third, whose
// destructor is registered then; unloaded, every block is back, the third's
// too. Twice, so that the second load finds nothing left of the first.
TEST(SmallRuntimeStartup, ConstructsStaticsAtLoadAndDestroysThemAtUnload) {
    const std::string path = std::string(QK_WIN32_TEST_PLUGIN_DIR) + "/StaticLifetime.dll";
    ASSERT_TRUE(std::filesystem::exists(path))
        << path << " is missing: build the win32 preset first";
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        const std::int64_t before = pe::DllHeap::bytesInUse();
        {
            std::unique_ptr<pe::PeModule> module;
            ASSERT_NO_THROW(module = pe::PeModule::load(path));
            const std::int64_t loaded = pe::DllHeap::bytesInUse();
            EXPECT_GT(loaded, before) << "the static objects hold no blocks";
            EXPECT_EQ(orderAfterANotice(*module), 123);
            EXPECT_GT(pe::DllHeap::bytesInUse(), loaded) << "the handler's static holds no block";
        }
        EXPECT_EQ(pe::DllHeap::bytesInUse(), before) << "blocks kept after the unload";
    }
}

[[gnu::force_align_arg_pointer]] ResultWord QK_CDECL
silentHost(void* /*record*/, std::int32_t /*opcode*/, std::int32_t /*index*/,
           std::int32_t /*value*/, void* /*pointer*/, float /*floatValue*/) {
    return 0;
}

// A GUI instance of the StartupOrder plug-in, given the host's journal
// (GUI opcode 8), or none, then closed.
void handJournal(const pe::PeModule& module, StartupJournal* journal) {
    const auto make = reinterpret_cast<MakeModuleFunction>(module.findExport(kMakeModuleName));
    auto* gui = static_cast<GuiInstanceRecord*>(make(0, 2, &silentHost, 0));
    ASSERT_NE(gui, nullptr);
    gui->dispatcherEntry(gui, static_cast<std::int32_t>(GuiOpcode::Opcode8), 0, 0, journal, 0.0f);
    gui->dispatcherEntry(gui, static_cast<std::int32_t>(GuiOpcode::Close), 0, 0, nullptr, 0.0f);
}

std::vector<std::int32_t> journalEntries(const StartupJournal& journal) {
    const std::int32_t kept =
        journal.count < StartupJournal::kCapacity ? journal.count : StartupJournal::kCapacity;
    return {journal.entries, journal.entries + kept};
}

// What a StartupOrder DLL journals: while loaded, after threads got their
// attach and detach (three one after another, each making an instance, then
// two alive at once), and after its unload.
struct StartupSeen {
    std::vector<std::int32_t> loaded;
    std::vector<std::int32_t> unloaded;
};

StartupSeen startupOf(const std::string& path) {
    StartupJournal journal{};
    StartupSeen seen;
    {
        std::unique_ptr<pe::PeModule> module;
        try {
            module = pe::PeModule::load(path);
        } catch (const pe::PeError& error) {
            ADD_FAILURE() << path << ": " << error.what();
            return seen;
        }
        handJournal(*module, &journal);
        for (int n = 0; n < 3; ++n) {
            std::thread([&] {
                pe::ThreadEnvironment::enter();
                handJournal(*module, &journal);
            }).join();
        }
        std::thread([] {
            pe::ThreadEnvironment::enter();
            std::thread([] { pe::ThreadEnvironment::enter(); }).join();
        }).join();
        seen.loaded = journalEntries(journal);
    }
    seen.unloaded = journalEntries(journal);
    return seen;
}

// Each constructor runs once, at load, and none again when threads attach
// and detach; each destructor once, at unload, in the reverse order; and
// the small runtime's start-up runs the two files' constructors in the
// order mingw's own start-up does (the DLL built with RUNTIME FULL).
TEST(SmallRuntimeStartup, RunsStaticsOnceInMingwsOrderWhateverThreadsCome) {
    struct Runtime {
        const char* plugin;
        StartupSeen seen;
    };
    Runtime runtimes[] = {{"StartupOrder_full", {}}, {"StartupOrder_noexceptions", {}}};
    for (Runtime& runtime : runtimes) {
        SCOPED_TRACE(runtime.plugin);
        const std::string path =
            std::string(QK_WIN32_TEST_PLUGIN_DIR) + "/" + runtime.plugin + ".dll";
        ASSERT_TRUE(std::filesystem::exists(path))
            << path << " is missing: build the win32 preset first";
        runtime.seen = startupOf(path);
        const std::vector<std::int32_t>& loaded = runtime.seen.loaded;
        // Each mark once, and within a file in the order of definition.
        std::vector<std::int32_t> sorted = loaded;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::int32_t>{1, 2, 3, 4}))
            << "constructions while loaded: " << ::testing::PrintToString(loaded);
        const auto at = [&](std::int32_t mark) {
            return std::find(loaded.begin(), loaded.end(), mark) - loaded.begin();
        };
        EXPECT_LT(at(1), at(2));
        EXPECT_LT(at(3), at(4));
        std::vector<std::int32_t> lifetimes = loaded;
        for (auto mark = loaded.rbegin(); mark != loaded.rend(); ++mark)
            lifetimes.push_back(-*mark);
        EXPECT_EQ(runtime.seen.unloaded, lifetimes) << "after the unload";
    }
    EXPECT_EQ(runtimes[1].seen.loaded, runtimes[0].seen.loaded)
        << "the small runtime's constructors ran in another order than mingw's start-up's";
    EXPECT_EQ(runtimes[1].seen.unloaded, runtimes[0].seen.unloaded);
}

}  // namespace
