// The layer's exception barrier, seen from the host: the test plug-in Thrower
// (plugins/ThrowingOperation.h) throws from one chosen operation of each
// instance, and from every notice of its pin "Boom". Loaded as a host loads
// it (modhost's loader): the shared object, and in the 32-bit build its DLL
// through the PE loader. Every exception must stop at the entry the host
// called, which answers "nothing done"; the instance must go on working; the
// report must reach the host process; and modhost validate must name it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qk/binary/DspEvent.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/ModuleDescription.h>
#include <qk/binary/PinDescription.h>

#include "ThrowingOperation.h"
#include "loading/Plugin.h"
#include "loading/StoppedExceptions.h"
#include "validation/ValidationCheck.h"

using namespace qk;

namespace {

using Op = ThrowingOperation;

// The test's host: the GUI pins' values, and the events the DSP side sent.
struct ThrowerHost {
    std::array<std::int32_t, 4> pins{};
    std::vector<DspEvent> events;
};
ThrowerHost host;

[[gnu::force_align_arg_pointer]] ResultWord QK_CDECL hostCallback(void* record, std::int32_t opcode,
                                                                  std::int32_t index,
                                                                  std::int32_t value, void* pointer,
                                                                  float) {
    std::uint32_t magic = 0;
    std::memcpy(&magic, record, sizeof magic);
    if (magic == DspInstanceRecord::kMagic) {
        if (opcode == toWord(DspHostOpcode::PinCount)) return 4;
        if (opcode == toWord(DspHostOpcode::Event)) {
            host.events.push_back(*static_cast<DspEvent*>(pointer));
        }
        return 0;
    }
    if (index < 0 || index >= 4) return 0;
    const auto pin = static_cast<std::size_t>(index);
    if (opcode == toWord(GuiHostOpcode::ReadValue)) {
        std::memcpy(pointer, &host.pins[pin], sizeof(std::int32_t));
    } else if (opcode == toWord(GuiHostOpcode::WriteValue)) {
        host.pins[pin] = value;
    }
    return 0;
}

constexpr std::int32_t word(DspOpcode opcode) {
    return static_cast<std::int32_t>(opcode);
}
constexpr std::int32_t word(GuiOpcode opcode) {
    return static_cast<std::int32_t>(opcode);
}

ResultWord sendDsp(DspInstanceRecord* record, DspOpcode opcode, std::int32_t index = 0,
                   void* pointer = nullptr, float floatValue = 0.0f) {
    return record->dispatcherEntry(record, word(opcode), index, 0, pointer, floatValue);
}
ResultWord sendGui(GuiInstanceRecord* record, std::int32_t opcode, std::int32_t index = 0) {
    return record->dispatcherEntry(record, opcode, index, 0, nullptr, 0.0f);
}
void deliver(DspInstanceRecord* record, DspEvent event) {
    record->eventEntry(record->object, &event);
}

// The reports of stopped exceptions the host process received since the last call.
std::vector<std::string> reports() {
    return takeStoppedExceptions();
}

// What a report must end with for an exception of this text.
testing::Matcher<std::vector<std::string>> reportsOnly(const std::string& thrown) {
    return testing::ElementsAre(testing::EndsWith(": " + thrown));
}

class StoppedExceptionTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string& path = GetParam();
        if (!std::filesystem::exists(path)) FAIL() << path << " is missing: build its preset first";
        plugin_ = loadPlugin(path);
        reports();
        host = ThrowerHost{};
    }

    void* make(std::int32_t type, Op chosen) {
        return plugin_->makeModule()(0, type, &hostCallback, static_cast<HostValue>(chosen));
    }
    DspInstanceRecord* makeDsp(Op chosen) {
        return static_cast<DspInstanceRecord*>(
            make(static_cast<std::int32_t>(InstanceType::Dsp), chosen));
    }
    GuiInstanceRecord* makeGui(Op chosen) {
        return static_cast<GuiInstanceRecord*>(
            make(static_cast<std::int32_t>(InstanceType::Gui), chosen));
    }

    // After the throw: the DSP instance still describes its pins and answers
    // its routine record, without a report; then it closes.
    void expectDspWorks(DspInstanceRecord* dsp, Op chosen) {
        PinDescription description{};
        if (chosen != Op::DspDescribePin) {
            EXPECT_EQ(sendDsp(dsp, DspOpcode::DescribePin, 3, &description), 1);
            EXPECT_STREQ(description.name, "Level");
        }
        EXPECT_NE(sendDsp(dsp, DspOpcode::GetRoutineInfo), 0);
        EXPECT_THAT(reports(), testing::IsEmpty());
        if (chosen != Op::DspClose) {
            EXPECT_EQ(sendDsp(dsp, DspOpcode::Close), 1);
        }
    }

    // After the throw: a notice of "In" still reaches "Out", GUI opcode 10
    // answers as before; then it closes.
    void expectGuiWorks(GuiInstanceRecord* gui, Op chosen) {
        host.pins[thrower::kIn] = 7;
        EXPECT_EQ(sendGui(gui, word(GuiOpcode::PinChanged), thrower::kIn), 0);
        EXPECT_EQ(host.pins[thrower::kOut], 7);
        if (chosen != Op::GuiOpcode10) {
            EXPECT_EQ(sendGui(gui, word(GuiOpcode::Query10)), 1);
        }
        EXPECT_THAT(reports(), testing::IsEmpty());
        EXPECT_EQ(sendGui(gui, word(GuiOpcode::Close)), 1);
    }

    std::unique_ptr<Plugin> plugin_;
};

TEST_P(StoppedExceptionTest, CreationThatThrowsAnswersNull) {
    for (const auto type : {InstanceType::Dsp, InstanceType::Gui}) {
        EXPECT_EQ(make(static_cast<std::int32_t>(type), Op::Create), nullptr);
        EXPECT_THAT(reports(), reportsOnly(thrower::thrownText(Op::Create)));
    }
    // The library goes on creating instances.
    DspInstanceRecord* dsp = makeDsp(Op::None);
    ASSERT_NE(dsp, nullptr);
    expectDspWorks(dsp, Op::None);
}

// Each DSP operation that throws: the answer the host gets ("nothing done"),
// then the instance at work. Operations after open find the instance opened.
TEST_P(StoppedExceptionTest, DspOperationsThatThrowAnswerNothingDone) {
    struct Case {
        const char* what;
        Op chosen;
        bool opensFirst;
        std::function<std::optional<ResultWord>(DspInstanceRecord*)> operation;
        ResultWord answer;  // what the host gets
    };
    PinDescription description{};
    const std::vector<Case> cases = {
        {"DSP opcode 0 (open)", Op::DspOpen, false,
         [](DspInstanceRecord* d) { return sendDsp(d, DspOpcode::Open); }, 0},
        {"DSP opcode 1 (close): the instance ends all the same", Op::DspClose, false,
         [](DspInstanceRecord* d) { return sendDsp(d, DspOpcode::Close); }, 1},
        {"DSP opcode 2", Op::DspSampleRate, false,
         [](DspInstanceRecord* d) {
             return sendDsp(d, DspOpcode::SetSampleRate, 0, nullptr, 8000.0f);
         },
         0},
        {"DSP opcode 3", Op::DspBlockSize, false,
         [](DspInstanceRecord* d) { return sendDsp(d, DspOpcode::SetBlockSize); }, 0},
        {"DSP opcode 6 (describe pin)", Op::DspDescribePin, false,
         [&](DspInstanceRecord* d) { return sendDsp(d, DspOpcode::DescribePin, 0, &description); },
         0},
        {"DSP opcode 8", Op::DspNotify, false,
         [](DspInstanceRecord* d) { return sendDsp(d, DspOpcode::Notify, 2); }, 0},
        {"DSP opcode 12", Op::DspCommand, false,
         [](DspInstanceRecord* d) { return sendDsp(d, DspOpcode::Command); }, 0},
        {"a pin-status event", Op::EventPinStatus, true,
         [](DspInstanceRecord* d) {
             deliver(d, DspEvent{0, toWord(DspEventType::PinStatus), 1, 0, 0, 0});
             return std::optional<ResultWord>();
         },
         0},
        {"a values event", Op::EventValues, true,
         [](DspInstanceRecord* d) {
             deliver(d, DspEvent{0, toWord(DspEventType::Values), 1, 2, 0, 0});
             return std::optional<ResultWord>();
         },
         0},
        {"the routine a call-routine event runs", Op::EventCallRoutine, true,
         [](DspInstanceRecord* d) {
             EXPECT_EQ(host.events.size(), 1u) << "open schedules one routine";
             if (!host.events.empty()) deliver(d, host.events.back());
             return std::optional<ResultWord>();
         },
         0},
        {"the process routine", Op::Process, true,
         [](DspInstanceRecord* d) {
             d->processEntry(d->object);
             return std::optional<ResultWord>();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host = ThrowerHost{};
        DspInstanceRecord* dsp = makeDsp(c.chosen);
        ASSERT_NE(dsp, nullptr);
        if (c.opensFirst) {
            EXPECT_EQ(sendDsp(dsp, DspOpcode::Open), 0);
        }
        EXPECT_THAT(reports(), testing::IsEmpty());
        const DspInstanceRecord before = *dsp;
        const std::optional<ResultWord> answer = c.operation(dsp);
        if (answer) {
            EXPECT_EQ(*answer, c.answer);
        }
        EXPECT_THAT(reports(), reportsOnly(thrower::thrownText(c.chosen)));
        if (c.chosen == Op::DspClose) continue;
        // The record is as it was (open may name the new process routine).
        EXPECT_EQ(dsp->magic, before.magic);
        EXPECT_EQ(dsp->object, before.object);
        EXPECT_EQ(dsp->dispatcherEntry, before.dispatcherEntry);
        expectDspWorks(dsp, c.chosen);
    }
}

// Each GUI opcode that reaches an operation of the module, when it throws.
TEST_P(StoppedExceptionTest, GuiOperationsThatThrowAnswerNothingDone) {
    struct Case {
        Op chosen;
        GuiOpcode opcode;
        ResultWord answer;
    };
    const Case cases[] = {
        {Op::GuiOpcode0, GuiOpcode::Opcode0, 0},   {Op::GuiClose, GuiOpcode::Close, 1},
        {Op::GuiOpcode2, GuiOpcode::Opcode2, 0},   {Op::GuiOpcode3, GuiOpcode::Opcode3, 0},
        {Op::GuiOpcode4, GuiOpcode::Opcode4, 0},   {Op::GuiOpcode5, GuiOpcode::Opcode5, 0},
        {Op::GuiOpcode6, GuiOpcode::Opcode6, 0},   {Op::GuiOpcode8, GuiOpcode::Opcode8, 0},
        {Op::GuiOpcode9, GuiOpcode::Opcode9, 0},   {Op::GuiOpcode10, GuiOpcode::Query10, 0},
        {Op::GuiOpcode11, GuiOpcode::Opcode11, 0}, {Op::GuiOpcode12, GuiOpcode::Opcode12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("GUI opcode " + std::to_string(word(c.opcode)));
        GuiInstanceRecord* gui = makeGui(c.chosen);
        ASSERT_NE(gui, nullptr);
        const GuiInstanceRecord before = *gui;
        EXPECT_EQ(sendGui(gui, word(c.opcode)), c.answer);
        EXPECT_THAT(reports(), reportsOnly(thrower::thrownText(c.chosen)));
        if (c.opcode == GuiOpcode::Close) continue;
        EXPECT_EQ(std::memcmp(gui, &before, sizeof before), 0) << "the record changed";
        expectGuiWorks(gui, c.chosen);
    }
}

// A notice of "Boom" throws after binding the shared accessor; the next
// notices, of this instance and of another, work (in the checked builds the
// binding left unused would stop them).
TEST_P(StoppedExceptionTest, ANoticeThatThrowsLeavesThePinsAndTheSharedAccessorUsable) {
    GuiInstanceRecord* first = makeGui(Op::None);
    GuiInstanceRecord* second = makeGui(Op::None);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    host.pins[thrower::kOut] = 3;
    EXPECT_EQ(sendGui(first, word(GuiOpcode::PinChanged), thrower::kBoom), 0);
    EXPECT_THAT(reports(), reportsOnly(thrower::kBoomText));
    EXPECT_EQ(host.pins[thrower::kOut], 3) << "nothing was written";
    expectGuiWorks(second, Op::None);
    expectGuiWorks(first, Op::None);
}

const ValidationCheck& checkNamed(const std::string& name) {
    const auto checks = allChecks();
    const auto found =
        std::find_if(checks.begin(), checks.end(),
                     [&](const ValidationCheck& check) { return check.name == name; });
    if (found == checks.end()) throw std::runtime_error("no check " + name);
    return *found;
}

// modhost validate names the notice, its pin and the exception's text, and
// the calls before it; the stress check adds its operations and seed.
TEST_P(StoppedExceptionTest, ValidateReportsTheStoppedException) {
    const std::string stopped =
        "GUI opcode 7 (PinChanged) for Boom threw an exception, which the plug-in stopped: the "
        "Boom pin blew up (after ";
    const auto mentions = [&](const CheckResult& result) {
        return std::any_of(result.details.begin(), result.details.end(),
                           [&](const std::string& line) { return line.starts_with(stopped); });
    };
    CheckSettings settings;
    const CheckResult settle = runCheckHere(checkNamed("notices-settle"), *plugin_, settings);
    EXPECT_EQ(settle.status, CheckStatus::Failed);
    EXPECT_TRUE(mentions(settle)) << testing::PrintToString(settle.details);

    // A check that collects no faults of its own reports it as well.
    const CheckResult sideFlags = runCheckHere(checkNamed("gui-side-flags"), *plugin_, settings);
    EXPECT_EQ(sideFlags.status, CheckStatus::Failed);
    EXPECT_TRUE(mentions(sideFlags)) << testing::PrintToString(sideFlags.details);

    settings.seed = 3;
    const CheckResult stress = runCheckHere(checkNamed("stress"), *plugin_, settings);
    EXPECT_EQ(stress.status, CheckStatus::Failed);
    ASSERT_GE(stress.details.size(), 3u);
    EXPECT_THAT(stress.details[0], testing::MatchesRegex("operation [0-9]+ of 4000: G[0-9]+: .*"));
    EXPECT_TRUE(mentions(stress)) << testing::PrintToString(stress.details);
    EXPECT_THAT(stress.details, testing::Contains("leading up to it:"));
}

std::vector<std::string> throwerFiles() {
    std::vector<std::string> files = {std::string(QK_TEST_PLUGIN_DIR) + "/Thrower.so"};
#ifdef QK_WIN32_TEST_PLUGIN_DIR
    files.push_back(std::string(QK_WIN32_TEST_PLUGIN_DIR) + "/Thrower.dll");
#endif
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, StoppedExceptionTest, testing::ValuesIn(throwerFiles()),
                         [](const auto& param) {
                             return std::filesystem::path(param.param).extension() == ".dll"
                                        ? std::string("dll")
                                        : std::string("so");
                         });

}  // namespace
