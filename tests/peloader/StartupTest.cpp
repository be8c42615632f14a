// The small runtime's start-up (host_interface/src/SmallRuntimeStartup.cpp)
// under the loader, which calls the DLL's entry point at load and unload as
// Windows does: the test plug-in StaticLifetime (tests/plugins) holds heap
// blocks in static objects, and reports the order they were constructed in.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/PluginExports.h>

#include "DllHeap.h"
#include "PeError.h"
#include "PeModule.h"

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

}  // namespace
