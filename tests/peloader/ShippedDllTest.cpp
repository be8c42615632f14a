// Every registered plug-in's DLL under the loader: every import bound to a
// shim (none to an aborting stub), both exports found by name and by
// ordinal, and host sessions through the exports that leave nothing on the
// heap. The shipped DLLs also reload without keeping anything and meet
// allocation failures with their defined answers.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <qk/binary/DspEvent.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/PinDescription.h>
#include <qk/binary/PluginExports.h>
#include <strings.h>

#include "PeError.h"
#include "PeModule.h"
#include "RegisteredPlugin.h"
#include "Shim.h"

using namespace qk;

namespace {

using ::testing::IsEmpty;

constexpr const char* kPluginDllDir = QK_WIN32_PLUGIN_DIR;
constexpr std::int32_t kPinCount = 3;

// The GUI pins' values as the session's host holds them, and the last
// request of a DSP instance.
std::array<std::int32_t, kPinCount> guiPins{};
std::int32_t lastDspRequest = -1;

// A host that allocates nothing: it answers the pin count on the DSP side
// and reads and writes guiPins on the GUI side. It realigns the stack, as
// DLL code keeps only 4-byte alignment.
[[gnu::force_align_arg_pointer]] ResultWord QK_CDECL sessionHost(void* record, std::int32_t opcode,
                                                                 std::int32_t index,
                                                                 std::int32_t value, void* pointer,
                                                                 float /*floatValue*/) {
    std::uint32_t magic = 0;
    std::memcpy(&magic, record, sizeof magic);
    if (magic == DspInstanceRecord::kMagic) {
        lastDspRequest = opcode;
        return opcode == toWord(DspHostOpcode::PinCount) ? kPinCount : 0;
    }
    if (index < 0 || index >= kPinCount) return 0;
    const auto pin = static_cast<std::size_t>(index);
    if (opcode == toWord(GuiHostOpcode::ReadValue)) {
        std::memcpy(pointer, &guiPins[pin], sizeof guiPins[pin]);
    } else if (opcode == toWord(GuiHostOpcode::WriteValue)) {
        guiPins[pin] = value;
    }
    return 0;
}

ResultWord sendDsp(DspInstanceRecord* record, DspOpcode opcode, std::int32_t index = 0,
                   void* pointer = nullptr) {
    return record->dispatcherEntry(record, static_cast<std::int32_t>(opcode), index, 0, pointer,
                                   0.0f);
}

ResultWord sendGui(GuiInstanceRecord* record, GuiOpcode opcode, std::int32_t index = 0) {
    return record->dispatcherEntry(record, static_cast<std::int32_t>(opcode), index, 0, nullptr,
                                   0.0f);
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

template <typename Function>
Function shimOf(const char* library, const char* name) {
    const pe::Shim* shim = pe::findShim(library, name);
    return shim == nullptr ? nullptr : reinterpret_cast<Function>(shim->address);
}

// The slot TlsAlloc would hand out next, through the loader's own KERNEL32
// shims, which every loaded DLL shares: a DLL that takes a slot at load and
// keeps it after unloading moves it up.
std::uint32_t lowestFreeTlsSlot() {
    using TlsAlloc = std::uint32_t(__attribute__((stdcall))*)();
    using TlsFree = std::int32_t(__attribute__((stdcall))*)(std::uint32_t);
    const std::uint32_t slot = shimOf<TlsAlloc>("KERNEL32.dll", "TlsAlloc")();
    shimOf<TlsFree>("KERNEL32.dll", "TlsFree")(slot);
    return slot;
}

// msvcrt's malloc as the DLL code sees it once its import is bound here: the
// k-th call from arming on answers null, every other call is served.
struct FailingMalloc {
    std::size_t calls = 0;
    std::size_t failAt = 0;  // 0: none fails
    bool failed = false;
};
FailingMalloc failingMalloc;

[[gnu::cdecl, gnu::force_align_arg_pointer]] void* mallocFailingInTurn(std::size_t size) {
    if (++failingMalloc.calls == failingMalloc.failAt) {
        failingMalloc.failed = true;
        return nullptr;
    }
    return std::malloc(size);
}

// Binds the module's import of msvcrt's malloc to mallocFailingInTurn: all
// that the DLL's code allocates (operator new included) goes through it.
bool bindFailingMalloc(const pe::PeModule& module) {
    for (const pe::PeImport& import : module.tables().imports) {
        if (import.name != "malloc" || strcasecmp(import.library.c_str(), "msvcrt.dll") != 0) {
            continue;
        }
        const auto target =
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&mallocFailingInTurn));
        std::memcpy(reinterpret_cast<void*>(module.base() + import.slotRva), &target,
                    sizeof target);
        return true;
    }
    return false;
}

template <typename Function>
Function exportOf(const pe::PeModule& module, const char* name) {
    return reinterpret_cast<Function>(module.findExport(name));
}

// One session as a host runs it: the description, a DSP instance with its
// pin table read and opened, a GUI instance told of a change of every pin,
// both closed.
void runSession(const pe::PeModule& module) {
    ModuleDescription description{};
    exportOf<GetModulePropertiesFunction>(module, kGetModulePropertiesName)(0, &description);
    const auto make = exportOf<MakeModuleFunction>(module, kMakeModuleName);
    auto* dsp = static_cast<DspInstanceRecord*>(make(0, 1, &sessionHost, 0));
    auto* gui = static_cast<GuiInstanceRecord*>(make(0, 2, &sessionHost, 0));
    for (std::int32_t index = 0; index < kPinCount; ++index) {
        PinDescription pin{};
        sendDsp(dsp, DspOpcode::DescribePin, index, &pin);
    }
    sendDsp(dsp, DspOpcode::Open);
    for (std::int32_t index = 0; index < kPinCount; ++index) {
        guiPins[static_cast<std::size_t>(index)] ^= 1;
        sendGui(gui, GuiOpcode::PinChanged, index);
    }
    sendDsp(dsp, DspOpcode::Close);
    sendGui(gui, GuiOpcode::Close);
}

std::string pluginDllPath(std::string_view name) {
    return std::string(kPluginDllDir) + "/" + std::string(name) + ".dll";
}

// Every registered plug-in's DLL, loaded.
class PluginDll : public ::testing::TestWithParam<RegisteredPlugin> {
protected:
    void SetUp() override {
        const std::string path = pluginDllPath(GetParam().name);
        if (!std::filesystem::exists(path)) {
            FAIL() << path << " is missing: build the win32 preset first "
                   << "(cmake --preset win32 && cmake --build --preset win32)";
        }
        try {
            module_ = pe::PeModule::load(path);
        } catch (const pe::PeError& error) {
            FAIL() << path << ": " << error.what();
        }
    }

    template <typename Function>
    Function exported(const char* name) const {
        return exportOf<Function>(*module_, name);
    }

    std::unique_ptr<pe::PeModule> module_;
};

TEST_P(PluginDll, BindsEveryImportToAShim) {
    EXPECT_THAT(module_->unboundImports(), IsEmpty());
    EXPECT_FALSE(module_->tables().imports.empty());
}

TEST_P(PluginDll, FindsBothExportsByNameAndByOrdinal) {
    EXPECT_NE(module_->findExport(kGetModulePropertiesName), nullptr);
    EXPECT_EQ(module_->findExport(kGetModulePropertiesName), module_->findExport(1u));
    EXPECT_NE(module_->findExport(kMakeModuleName), nullptr);
    EXPECT_EQ(module_->findExport(kMakeModuleName), module_->findExport(2u));
}

// The shipped DLLs, built without the exception runtime, also reload without
// keeping anything and meet allocation failures with their defined answers.
// (A plug-in with the full runtime keeps the runtime's emergency exception
// pool on the heap for each load: the reason the shipped ones leave it out.)
class ShippedDll : public PluginDll {};

// Across loads: a host that loads and unloads a plug-in again and again
// (while scanning, or opening projects) must get back every byte and every
// thread-local slot each time. The first cycles may set up what the loader
// and this process keep for good, and fill the allocator's per-thread cache
// (whose blocks count as in use); after them every cycle leaves the heap's
// bytes in use, and the lowest free slot, exactly as they were.
TEST_P(ShippedDll, ReloadingLeavesNothingOnTheHeapOrInTheSlots) {
    const std::string path = pluginDllPath(GetParam().name);
    const auto loadRunUnload = [&] { runSession(*pe::PeModule::load(path)); };
    constexpr int kWarmUpCycles = 10;
    for (int cycle = 0; cycle < kWarmUpCycles; ++cycle) loadRunUnload();
    const std::size_t heapBefore = heapInUse();
    const std::uint32_t slotBefore = lowestFreeTlsSlot();
    constexpr int kCycles = 1000;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        loadRunUnload();
        ASSERT_EQ(heapInUse(), heapBefore) << "bytes kept after cycle " << cycle;
    }
    EXPECT_EQ(lowestFreeTlsSlot(), slotBefore) << "a thread-local slot taken for good";
}

// Running out of memory in the shipped bytes, built without exceptions:
// makeModule answers null for each allocation that fails, the DSP open runs
// to its end without its pins, and neither leaves anything on the heap.
TEST_P(ShippedDll, AllocationFailuresGetTheirDefinedAnswers) {
    ASSERT_TRUE(bindFailingMalloc(*module_)) << "no import of msvcrt.dll!malloc";
    const auto make = exported<MakeModuleFunction>(kMakeModuleName);

    // Fails the k-th allocation of `call` for k = 1, 2, ... until `call`
    // makes fewer than k; answers how many failed.
    const auto failEachInTurn = [](auto call) {
        std::size_t failures = 0;
        for (std::size_t k = 1;; ++k) {
            const std::size_t heapBefore = heapInUse();
            failingMalloc = FailingMalloc{0, k, false};
            call();
            const bool failed = failingMalloc.failed;
            failingMalloc = FailingMalloc{};
            EXPECT_EQ(heapInUse(), heapBefore) << "with allocation " << k << " failing";
            if (!failed) return failures;
            ++failures;
        }
    };

    for (const std::int32_t type : {1, 2}) {
        const std::size_t failures = failEachInTurn([&] {
            void* record = make(0, type, &sessionHost, 0);
            if (failingMalloc.failed) {
                EXPECT_EQ(record, nullptr) << "type " << type;
            } else {
                ASSERT_NE(record, nullptr) << "type " << type;
                type == 1 ? sendDsp(static_cast<DspInstanceRecord*>(record), DspOpcode::Close)
                          : sendGui(static_cast<GuiInstanceRecord*>(record), GuiOpcode::Close);
            }
        });
        EXPECT_EQ(failures, 1u) << "type " << type << ": the instance is one allocation";
    }

    const std::size_t failures = failEachInTurn([&] {
        auto* dsp = static_cast<DspInstanceRecord*>(make(0, 1, &sessionHost, 0));
        if (dsp == nullptr) {
            EXPECT_TRUE(failingMalloc.failed) << "null without a failed allocation";
            return;
        }
        const bool pinArrayFails = failingMalloc.failAt == failingMalloc.calls + 1;
        lastDspRequest = -1;
        EXPECT_EQ(sendDsp(dsp, DspOpcode::Open), 0);
        EXPECT_EQ(lastDspRequest, toWord(DspHostOpcode::Opened)) << "the open runs to its end";
        EXPECT_EQ(failingMalloc.failed, pinArrayFails);
        // Pin-status events for the pins the host reported find none, or
        // the pins that exist.
        for (std::uint32_t pin = 0; pin <= kPinCount; ++pin) {
            DspEvent event{0, toWord(DspEventType::PinStatus), 2, 0, pin, 0};
            dsp->eventEntry(dsp->object, &event);
        }
        EXPECT_EQ(sendDsp(dsp, DspOpcode::Close), 1);
    });
    EXPECT_EQ(failures, 2u) << "the instance, then its pin array";
}

// Within one load: the first session may set up what the DLL's runtime
// keeps for good; every later one must give back all it took. The DLL's
// allocations reach this process's heap through the msvcrt shims, so the
// heap's bytes in use count them. (Blocks freed into the allocator's
// per-thread cache still count as in use, so a balanced session leaves the
// figure exactly as it was, and a leak shows once the cache runs dry.)
TEST_P(PluginDll, SessionsThroughTheExportsLeaveNothingOnTheHeap) {
    runSession(*module_);
    const std::size_t before = heapInUse();
    for (int round = 0; round < 100; ++round) {
        runSession(*module_);
        ASSERT_EQ(heapInUse(), before) << "bytes kept after round " << round;
    }

    // The figure does see what DLL code keeps: instances left open raise it.
    const auto make = exported<MakeModuleFunction>(kMakeModuleName);
    std::array<DspInstanceRecord*, 100> kept{};
    for (DspInstanceRecord*& record : kept) {
        record = static_cast<DspInstanceRecord*>(make(0, 1, &sessionHost, 0));
        sendDsp(record, DspOpcode::Open);
    }
    EXPECT_GT(heapInUse(), before);
    for (DspInstanceRecord* record : kept) sendDsp(record, DspOpcode::Close);
}

std::vector<RegisteredPlugin> shippedPlugins() {
    std::vector<RegisteredPlugin> shipped;
    for (const RegisteredPlugin& plugin : registeredPlugins()) {
        if (plugin.shipped) shipped.push_back(plugin);
    }
    return shipped;
}

const auto pluginName = [](const auto& param) { return std::string(param.param.name); };
INSTANTIATE_TEST_SUITE_P(Registered, PluginDll, ::testing::ValuesIn(registeredPlugins()),
                         pluginName);
INSTANTIATE_TEST_SUITE_P(Shipped, ShippedDll, ::testing::ValuesIn(shippedPlugins()), pluginName);

}  // namespace
