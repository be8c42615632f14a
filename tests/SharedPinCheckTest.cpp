// The debug-build check of the shared pin accessor: binding it again before
// it was used stops the program, and the patterns that use it correctly
// (one operation right after each pinAt, nested notices, held accessors of
// accessPin) run through. This code is built with assertions on, whatever
// the build type, over the layer's library as the build makes it (without
// them, in the release builds): as a module's debug build meets the kit's
// library, whose own operations (the text reads) must keep the check true.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <qk/SEGUI_base.h>
#include <qk/binary/GuiOpcode.h>

#include "InstanceAccess.h"

using namespace qk;

#ifdef NDEBUG
#error "the shared accessor's check is compiled only with assertions on"
#endif

namespace {

// A host that holds pin values and records writes; `onWrite` runs inside a
// write, before it returns, as a host that reports the change at once.
struct PinHost {
    std::map<std::int32_t, std::int32_t> pins;
    std::vector<std::pair<std::int32_t, std::int32_t>> writes;  // (pin, value)
    std::function<void(std::int32_t pin)> onWrite;
};

ResultWord QK_CDECL answerRequest(void* record, std::int32_t opcode, std::int32_t index,
                                  std::int32_t value, void* pointer, float) {
    auto* host = reinterpret_cast<PinHost*>(static_cast<GuiInstanceRecord*>(record)->hostValue);
    switch (static_cast<GuiHostOpcode>(opcode)) {
        case GuiHostOpcode::ReadValue:
            *static_cast<std::int32_t*>(pointer) = host->pins[index];
            return 0;
        case GuiHostOpcode::WriteValue:
            host->pins[index] = value;
            host->writes.emplace_back(index, value);
            if (host->onWrite) host->onWrite(index);
            return 0;
        case GuiHostOpcode::ReadText:
            return reinterpret_cast<ResultWord>("text");
        default:
            return 0;
    }
}

// Sets "Open" (pin 0) to whether "Level" (pin 1) reaches "Threshold" (pin 2)
// on every notice for pin 1 or 2, reaching the pins in one of three ways.
enum class Accessors { PinAtOnePerStatement, AccessPinInOneExpression, PinAtInOneExpression };

struct ThresholdModule : SEGUI_base {
    ThresholdModule(PinHost& host, Accessors way)
        : SEGUI_base(&answerRequest, reinterpret_cast<HostValue>(&host)), accessors(way) {}

    using SEGUI_base::pinAt;  // the test holds the shared accessor across instances

    void onGuiPinChanged(GuiPin& changed) override {
        if (changed.index() == 0) return;
        switch (accessors) {
            case Accessors::PinAtOnePerStatement: {
                const std::int32_t level = pinAt(1).readInt();
                const std::int32_t threshold = pinAt(2).readInt();
                pinAt(0).writeInt(level >= threshold ? 1 : 0);
                break;
            }
            case Accessors::AccessPinInOneExpression:
                accessPin(0).writeInt(accessPin(1).readInt() >= accessPin(2).readInt() ? 1 : 0);
                break;
            case Accessors::PinAtInOneExpression:
                pinAt(0).writeInt(pinAt(1).readInt() >= pinAt(2).readInt() ? 1 : 0);
                break;
        }
    }

    ResultWord notify(std::int32_t pin) {
        GuiInstanceRecord& record = detail::InstanceAccess::record(*this);
        return record.dispatcherEntry(&record, static_cast<std::int32_t>(GuiOpcode::PinChanged),
                                      pin, 0, nullptr, 0.0f);
    }

    Accessors accessors;
};

TEST(SharedPinCheckDeathTest, NestedPinAtInOneExpressionIsCaught) {
    PinHost host;
    host.pins = {{0, 0}, {1, 5}, {2, 3}};
    ThresholdModule module(host, Accessors::PinAtInOneExpression);
    EXPECT_DEATH(module.notify(1), "bound again before it was used");
}

TEST(SharedPinCheckDeathTest, AReferenceHeldAcrossAnotherPinAtIsCaught) {
    PinHost host;
    ThresholdModule first(host, Accessors::PinAtOnePerStatement);
    ThresholdModule second(host, Accessors::PinAtOnePerStatement);
    EXPECT_DEATH(
        {
            GuiPin& held = first.pinAt(0);
            second.pinAt(2).readInt();
            held.writeInt(1);
        },
        "bound again before it was used");
}

struct CorrectUse {
    const char* what;
    Accessors accessors;
    bool echoWrites;  // the host reports each write back from inside it
};

TEST(SharedPinCheck, CorrectUsesRunThroughAndWriteTheRightPin) {
    const CorrectUse cases[] = {
        {"pinAt, one operation per statement", Accessors::PinAtOnePerStatement, false},
        {"pinAt, with notices nested in the write", Accessors::PinAtOnePerStatement, true},
        {"accessPin in one expression", Accessors::AccessPinInOneExpression, false},
        {"accessPin, with notices nested in the write", Accessors::AccessPinInOneExpression, true},
    };
    for (const CorrectUse& c : cases) {
        PinHost host;
        host.pins = {{0, 0}, {1, 5}, {2, 3}};
        ThresholdModule module(host, c.accessors);
        int nested = 0;
        if (c.echoWrites) {
            host.onWrite = [&](std::int32_t pin) {
                if (++nested < 4) module.notify(pin == 0 ? 1 : 0);
            };
        }
        module.notify(1);
        module.notify(2);
        ASSERT_FALSE(host.writes.empty()) << c.what;
        for (const auto& [pin, value] : host.writes) {
            EXPECT_EQ(pin, 0) << c.what;
            EXPECT_EQ(value, 1) << c.what;
        }
        EXPECT_EQ(module.pinAt(2).readText(), "text") << c.what << ": a text read uses it too";
        EXPECT_EQ(module.pinAt(2).readInt(), 3) << c.what;
    }
}

// Binds the shared accessor and throws before using it: the dispatcher entry
// stops the exception and must forget the binding.
struct ThrowsAfterPinAt : ThresholdModule {
    explicit ThrowsAfterPinAt(PinHost& host)
        : ThresholdModule(host, Accessors::PinAtOnePerStatement) {}

    void onGuiPinChanged(GuiPin&) override {
        [[maybe_unused]] GuiPin& bound = pinAt(1);
        throw std::runtime_error("between pinAt and its use");
    }
};

TEST(SharedPinCheck, AHandlerThatThrowsBetweenPinAtAndItsUseLeavesTheAccessorFree) {
    PinHost host;
    host.pins = {{0, 0}, {1, 5}, {2, 3}};
    ThrowsAfterPinAt thrower(host);
    ThresholdModule module(host, Accessors::PinAtOnePerStatement);
    EXPECT_EQ(thrower.notify(1), 0);
    module.notify(1);
    EXPECT_EQ(host.writes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 1}}));
    EXPECT_EQ(thrower.pinAt(2).readInt(), 3);
}

}  // namespace
