// The stress check, run here on test plug-ins: quiet on a correct module,
// and on a module that corrupts its record for one rare value, a failure
// that the seed replays exactly.
#include <algorithm>
#include <bit>
#include <cmath>

#include <gtest/gtest.h>
#include <qk/binary/PinDescription.h>

#include "TestPluginPaths.h"
#include "loading/Plugin.h"
#include "validation/ValidationCheck.h"
#include "validation/checks/StressValues.h"

namespace {

CheckResult stress(const char* path, std::uint64_t seed, bool onThreads = false) {
    const auto plugin = loadPlugin(path);
    CheckSettings settings;
    settings.seed = seed;
    settings.stressOnThreads = onThreads;
    return checkNamed("stress")->run(*plugin, settings);
}

bool anyDetailContains(const CheckResult& result, const std::string& text) {
    return std::any_of(
        result.details.begin(), result.details.end(),
        [&](const std::string& detail) { return detail.find(text) != std::string::npos; });
}

TEST(StressCheckTest, ACorrectModulePassesWhateverTheSeed) {
    for (const std::uint64_t seed : {0ull, 1ull, 2ull, 3ull, 0xFFFFFFFFFFFFFFFFull}) {
        const CheckResult result = stress(kTestLatchPath, seed);
        EXPECT_EQ(result.status, CheckStatus::Passed) << "seed " << seed;
        EXPECT_TRUE(result.details.empty()) << "seed " << seed << ": " << result.details.front();
    }
}

TEST(StressCheckTest, FindsAPlantedFaultAndTheSeedReplaysIt) {
    for (const std::uint64_t seed : {1ull, 7ull, 12345ull}) {
        const CheckResult first = stress(kCorruptsOnRareValuePath, seed);
        ASSERT_EQ(first.status, CheckStatus::Failed) << "seed " << seed;
        // The operation that set the rare value (on Level, or on Lamp, which
        // the module carries to Level), and the word it corrupted.
        EXPECT_TRUE(anyDetailContains(first, " to -2147483648 (outside its values)"))
            << first.details.front();
        EXPECT_TRUE(anyDetailContains(first, "'s record changed: word at offset"));
        EXPECT_TRUE(anyDetailContains(first, "is 0xDEAD, was 0x0"));
        const CheckResult again = stress(kCorruptsOnRareValuePath, seed);
        EXPECT_EQ(again.details, first.details) << "seed " << seed;
    }
}

// The sides on threads of their own: a correct module passes, and the GUI
// side's planted fault is found on the GUI thread, where the seed replays
// it exactly whatever the audio thread did meanwhile.
TEST(StressCheckTest, OnThreadsOfTheirOwnTheGuiSidesFaultIsFoundAndReplayed) {
    for (const std::uint64_t seed : {1ull, 7ull, 12345ull}) {
        const CheckResult correct = stress(kTestLatchPath, seed, true);
        EXPECT_EQ(correct.status, CheckStatus::Passed)
            << "seed " << seed << ": " << correct.details.front();
        const CheckResult first = stress(kCorruptsOnRareValuePath, seed, true);
        ASSERT_EQ(first.status, CheckStatus::Failed) << "seed " << seed;
        EXPECT_EQ(first.details.front().rfind("on the GUI thread, operation ", 0), 0u)
            << first.details.front();
        EXPECT_TRUE(anyDetailContains(first, "is 0xDEAD, was 0x0"));
        EXPECT_EQ(stress(kCorruptsOnRareValuePath, seed, true).details, first.details)
            << "seed " << seed;
    }
}

// A host may hold any float in a Float32 pin: the run sends each kind.
TEST(StressCheckTest, AFloatPinIsSentEveryKindOfFloat) {
    PinInfo pin;
    pin.datatype = static_cast<std::int32_t>(qk::PinDatatype::Float32);
    const ValueChoices choices = choicesFor(pin);
    std::vector<float> sent;
    for (const auto* words : {&choices.inside, &choices.outside}) {
        for (const std::int32_t word : *words) sent.push_back(std::bit_cast<float>(word));
    }
    const auto anySent = [&](auto is) { return std::any_of(sent.begin(), sent.end(), is); };
    const auto isNegativeZero = [](float x) { return x == 0.0f && std::signbit(x); };
    const auto isPositiveInfinity = [](float x) { return std::isinf(x) && x > 0.0f; };
    const auto isNegativeInfinity = [](float x) { return std::isinf(x) && x < 0.0f; };
    const auto isNegativeNaN = [](float x) { return std::isnan(x) && std::signbit(x); };
    const auto isSubnormal = [](float x) { return std::fpclassify(x) == FP_SUBNORMAL; };
    const auto isOrdinary = [](float x) { return std::isnormal(x); };
    EXPECT_TRUE(anySent(isNegativeZero));
    EXPECT_TRUE(anySent([](float x) { return std::isnan(x); }));
    EXPECT_TRUE(anySent(isNegativeNaN));
    EXPECT_TRUE(anySent(isPositiveInfinity));
    EXPECT_TRUE(anySent(isNegativeInfinity));
    EXPECT_TRUE(anySent(isSubnormal));
    EXPECT_TRUE(anySent(isOrdinary));
}

}  // namespace
