// Every registered plug-in through many whole lives of its instances, as a
// host that runs for a long time drives them: create, open or pin-changed
// notices, close, over and over, on both sides, through the exports and the
// records only. Every allocation a cycle makes must be freed by its close.
// QK_SOAK_CYCLES sets the number of cycles (100000 by default).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/PinDescription.h>

#include "AllocationControl.h"
#include "InterfaceCalls.h"
#include "LoadedPlugin.h"
#include "RecordingHost.h"
#include "RegisteredPlugin.h"

using namespace qk;

namespace {

constexpr long kDefaultCycles = 100000;
// The requests the host makes room for before the soak: recording them then
// allocates nothing, so every allocation counted is the plug-in's.
constexpr std::size_t kRequestRoom = 4096;

long soakCycles() {
    const char* configured = std::getenv("QK_SOAK_CYCLES");
    return configured != nullptr ? std::strtol(configured, nullptr, 10) : kDefaultCycles;
}

class PluginSoakTest : public ::testing::TestWithParam<RegisteredPlugin> {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << plugin.error();
        pins = plugin.pinCount();
        ASSERT_GE(pins, 1) << "the module describes no pin";
        host.setPinCount(pins);
        host.reserveCalls(kRequestRoom);
        for (std::int32_t pin = 0; pin < pins; ++pin) host.setPin(pin, 0);
    }

    // One whole life of a DSP and of a GUI instance. The pin values follow
    // the bits of the cycle's number, so the notices meet every combination
    // of 0 and 1 on the first pins.
    void cycle(long n) {
        auto* dsp = static_cast<DspInstanceRecord*>(
            plugin.makeModule(0, 1, RecordingHost::callback(), host.hostValue()));
        ASSERT_NE(dsp, nullptr);
        ASSERT_EQ(callDspDispatcher(dsp, 0, 0, 0, nullptr, 0.0f), 0);
        callDspDispatcher(dsp, 2, 0, 0, nullptr, 48000.0f);
        callDspDispatcher(dsp, 3, 0, 256, nullptr, 0.0f);
        callDspDispatcher(dsp, 8, 1, 0, nullptr, 0.0f);
        PinDescription description{};
        ASSERT_EQ(
            callDspDispatcher(dsp, 6, static_cast<std::int32_t>(n % pins), 0, &description, 0.0f),
            1);
        ASSERT_EQ(callDspDispatcher(dsp, 1, 0, 0, nullptr, 0.0f), 1);

        auto* gui = static_cast<GuiInstanceRecord*>(
            plugin.makeModule(0, 2, RecordingHost::callback(), host.hostValue()));
        ASSERT_NE(gui, nullptr);
        for (std::int32_t pin = 0; pin < pins; ++pin) {
            host.setPin(pin, static_cast<std::int32_t>((n >> (pin % 16)) & 1));
        }
        for (std::int32_t pin = 0; pin < pins; ++pin) {
            ASSERT_EQ(callGuiDispatcher(gui, 7, pin, 0, nullptr, 0.0f), 0);
        }
        ASSERT_EQ(callGuiDispatcher(gui, 1, 0, 0, nullptr, 0.0f), 1);

        ASSERT_LE(host.calls().size(), kRequestRoom) << "cycle " << n;
        host.clearCalls();  // keeps the host's storage: it allocates nothing more
    }

    LoadedPlugin plugin{pluginPath(std::string(GetParam().name))};
    RecordingHost host;
    std::int32_t pins = 0;
};

TEST_P(PluginSoakTest, ManyCyclesOfBothSidesLeaveNoAllocationBehind) {
    cycle(0);  // anything the first cycle sets up once, it does here
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    const long cycles = soakCycles();
    const std::size_t liveAtStart = allocations::live();
    const std::size_t madeAtStart = allocations::made();
    const auto start = std::chrono::steady_clock::now();
    for (long n = 1; n <= cycles; ++n) {
        cycle(n);
        if (::testing::Test::HasFatalFailure()) return;
        // Checked after every cycle: a leak shows at the cycle that makes it.
        ASSERT_EQ(allocations::live(), liveAtStart) << "allocations left behind by cycle " << n;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const std::size_t made = allocations::made() - madeAtStart;

    // At least the two instances a cycle: the plug-in's allocations all go
    // through this program's operator new, or the count above proves nothing.
    EXPECT_GE(made, static_cast<std::size_t>(cycles) * 2);
    std::printf("soak: %ld cycles of %s in %.2f s, %zu allocations, %zu live before and after\n",
                cycles, std::string(GetParam().name).c_str(), elapsed.count(), made, liveAtStart);
}

INSTANTIATE_TEST_SUITE_P(Registered, PluginSoakTest, ::testing::ValuesIn(registeredPlugins()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
