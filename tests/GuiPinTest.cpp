// The GUI pin accessor: the host requests behind each operation, the shared
// accessor, and the text reads' handling of what the host answers.
#include <bit>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qk/SEGUI_base.h>

#include "OpenInstances.h"
#include "RecordingHost.h"

using namespace qk;

namespace {

// Each test gets one recording host and one open GUI instance wired to it, and starts with no
// calls recorded.
class GuiPinTest : public ::testing::Test {
protected:
    RecordingHost host;
    OpenGui gui{RecordingHost::callback(), host.hostValue()};

    // Expects exactly one recorded request and returns the first for closer checks.
    const HostCall& onlyCall() {
        EXPECT_EQ(host.calls().size(), 1u);
        return host.calls().front();
    }
};

// What one request should carry besides its record and pin index.
struct ExpectedRequest {
    std::int32_t opcode;
    std::int32_t value;
    // Only whether a pointer was passed is checked, not where it points.
    bool hasPointer;
    // Compared by bit pattern, so 0.0f and -0.0f count as different.
    float floatValue;
};

void expectRequest(const HostCall& call, void* record, std::int32_t index,
                   const ExpectedRequest& want) {
    EXPECT_EQ(call.record, record);
    EXPECT_EQ(call.opcode, want.opcode);
    EXPECT_EQ(call.index, index);
    EXPECT_EQ(call.value, want.value);
    EXPECT_EQ(call.pointer != nullptr, want.hasPointer);
    EXPECT_EQ(call.floatBits, std::bit_cast<std::uint32_t>(want.floatValue));
}

// Integer and float reads both send 14 with a pointer for the answer. Writes send 15 with an
// integer in value or a float in the float slot. A text read sends 7 without a pointer, and a text
// write sends 6 with one.
TEST_F(GuiPinTest, EachOperationSendsItsRequest) {
    host.setPin(3, 77);
    host.setText(3, "abc");
    EXPECT_EQ(gui.pinAt(3).readInt(), 77);
    expectRequest(onlyCall(), &recordOf(gui), 3, {14, 0, true, 0.0f});

    host.clearCalls();
    host.setPinFloat(3, -2.5f);
    EXPECT_EQ(gui.pinAt(3).readFloat(), -2.5f);
    expectRequest(onlyCall(), &recordOf(gui), 3, {14, 0, true, 0.0f});

    host.clearCalls();
    gui.pinAt(3).writeInt(1);
    expectRequest(onlyCall(), &recordOf(gui), 3, {15, 1, false, 0.0f});

    host.clearCalls();
    gui.pinAt(3).writeFloat(1.0f);
    expectRequest(onlyCall(), &recordOf(gui), 3, {15, 0, false, 1.0f});

    host.clearCalls();
    EXPECT_EQ(gui.pinAt(3).readText(), "abc");
    expectRequest(onlyCall(), &recordOf(gui), 3, {7, 0, false, 0.0f});

    host.clearCalls();
    gui.pinAt(3).writeText("hello");
    expectRequest(onlyCall(), &recordOf(gui), 3, {6, 0, true, 0.0f});
    EXPECT_EQ(host.text(3), "hello");
}

// When the host writes nothing into the answer, both reads give 0, and the float has all bits
// clear.
TEST_F(GuiPinTest, ReadsYieldZeroWhenTheHostWritesNothing) {
    host.setSilentReads(true);
    EXPECT_EQ(gui.pinAt(0).readInt(), 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(gui.pinAt(0).readFloat()), 0u);
}

// pinAt returns one accessor shared across instances. Rebinding it through another instance
// changes what an earlier reference reads: pin 2 of the other instance (42) instead of pin 0 (7).
TEST_F(GuiPinTest, PinAtRebindsTheOneSharedAccessorAcrossInstances) {
    RecordingHost otherHost;
    OpenGui other(RecordingHost::callback(), otherHost.hostValue());
    host.setPin(0, 7);
    otherHost.setPin(2, 42);
    GuiPin& first = gui.pinAt(0);
    EXPECT_EQ(first.readInt(), 7);
    GuiPin& second = other.pinAt(2);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.index(), 2);
    EXPECT_EQ(first.owner(), &other);
    EXPECT_EQ(first.readInt(), 42) << "the first reference now reads pin 2 of the other instance";
    EXPECT_EQ(host.calls().size(), 1u) << "only the read made before the rebind";
}

// A default accessor has index 0 and no owner. bind accepts a negative index as given, and a copy
// keeps both index and owner.
TEST_F(GuiPinTest, BindAndCopy) {
    GuiPin pin;
    EXPECT_EQ(pin.index(), 0);
    EXPECT_EQ(pin.owner(), nullptr);
    pin.bind(-5, &gui);
    const GuiPin copy = pin;
    EXPECT_EQ(copy.index(), -5);
    EXPECT_EQ(copy.owner(), &gui);
}

// readText returns a copy, so a later change to the host's text leaves it as read; a null answer
// gives "".
TEST_F(GuiPinTest, ReadTextCopiesAndANullAnswerGivesEmptyText) {
    host.setText(1, "Mode");
    const std::string read = gui.pinAt(1).readText();
    host.setText(1, "Changed");
    EXPECT_EQ(read, "Mode");

    host.setText(1, std::nullopt);
    EXPECT_EQ(gui.pinAt(1).readText(), "");
}

// reportedLength is the length the host answers to the first wide request and the value the second
// request carries. requests is how many requests are expected.
struct WideCase {
    const char* what;
    std::int32_t reportedLength;
    WideString hostUnits;
    WideString expected;
    std::size_t requests;
};

// The wide read first asks for the length n, then asks again with n and a buffer. With n = 0 no
// second request is sent. Otherwise the result stops at the first zero unit or after n units, so
// "Modesty" with n = 3 gives "Mod".
TEST_F(GuiPinTest, ReadWideTextCopiesUpToTheTerminatorWithinTheBuffer) {
    const WideCase cases[] = {
        {"n = 6 for Mode, junk after the zero", 6, WideString(u"Mode\0X", 6), u"Mode", 2},
        {"exact length", 5, WideString(u"Mode\0", 5), u"Mode", 2},
        {"no terminator written: at most n units", 3, u"Modesty", u"Mod", 2},
        {"host writes nothing", 4, u"", u"", 2},
        {"n = 0: no room for a terminator", 0, u"Mode", u"", 1},
        {"n = 1: only the terminator", 1, WideString(u"\0", 1), u"", 2},
    };
    for (const WideCase& c : cases) {
        host.clearCalls();
        host.setWideText(4, c.reportedLength, c.hostUnits);
        EXPECT_EQ(gui.pinAt(4).readWideText(), c.expected) << c.what;
        ASSERT_EQ(host.calls().size(), c.requests) << c.what;
        expectRequest(host.calls()[0], &recordOf(gui), 4, {17, 0, false, 0.0f});
        if (c.requests == 2) {
            const HostCall& second = host.calls()[1];
            EXPECT_EQ(second.opcode, 17);
            EXPECT_EQ(second.index, 4);
            EXPECT_EQ(second.value, c.reportedLength) << c.what;
            EXPECT_NE(second.pointer, nullptr);
        }
    }
}

// A negative length throws std::bad_alloc, and only the length request has been sent.
TEST_F(GuiPinTest, ReadWideTextWithNegativeLengthFailsBeforeTheSecondRequest) {
    for (std::int32_t length : {-1, -2, INT32_MIN}) {
        host.clearCalls();
        host.setWideText(0, length, u"Mode");
        EXPECT_THROW(gui.pinAt(0).readWideText(), std::bad_alloc) << length;
        EXPECT_EQ(host.calls().size(), 1u) << length;
    }
}

// The host's answer to the length request reads through pinAt on another instance, which rebinds
// the shared accessor between the two requests. The second request must still name pin 4 of this
// instance.
TEST_F(GuiPinTest, ReadWideTextKeepsItsPinWhenTheHostRebindsTheAccessorInBetween) {
    RecordingHost otherHost;
    OpenGui other(RecordingHost::callback(), otherHost.hostValue());
    host.setWideText(4, 3, WideString(u"ab\0", 3));
    host.answer = [&](const HostCall& call) -> std::optional<ResultWord> {
        if (call.opcode == 17 && call.pointer == nullptr) other.pinAt(9).readInt();  // nested
        return std::nullopt;
    };
    EXPECT_EQ(gui.pinAt(4).readWideText(), u"ab");
    ASSERT_EQ(host.calls().size(), 2u);
    EXPECT_EQ(host.calls()[1].index, 4);
    EXPECT_EQ(host.calls()[1].record, &recordOf(gui));
}

}  // namespace

namespace {

// accessPin returns an accessor of its own rather than the library's shared one, and taking it
// sends nothing.
TEST_F(GuiPinTest, AccessPinIsAnAccessorOfItsOwn) {
    const GuiPin held = gui.accessPin(5);
    EXPECT_EQ(held.index(), 5);
    EXPECT_EQ(held.owner(), &gui);
    EXPECT_NE(&held, &sharedPinOfLibrary());
    EXPECT_TRUE(host.calls().empty()) << "taking an accessor sends nothing";
}

// Each operand gets its own accessor, so every call keeps its pin. Pins 1 and 2 read 4 >= 3, so 1
// is written to pin 0.
TEST_F(GuiPinTest, AccessPinInOneExpressionWritesThePinItNames) {
    // The expression that, written with pinAt, writes into pin 2 instead.
    host.setPin(1, 4);
    host.setPin(2, 3);
    gui.accessPin(0).writeInt(gui.accessPin(1).readInt() >= gui.accessPin(2).readInt() ? 1 : 0);
    EXPECT_EQ(host.opcodes(), (std::vector<std::int32_t>{14, 14, 15}));
    const HostCall& write = host.calls().back();
    EXPECT_EQ(write.index, 0);
    EXPECT_EQ(write.value, 1);
    EXPECT_EQ(host.pin(0), 1);
    EXPECT_EQ(host.pin(2), 3) << "the pins read are left alone";
}

// Each request's answer writes through pinAt on another instance. The held accessor still sends
// both of its writes to pin 3 here, and the nested writes reach only the other host.
TEST_F(GuiPinTest, AHeldAccessorKeepsItsPinWhenTheHostCallsBackIn) {
    RecordingHost otherHost;
    OpenGui other(RecordingHost::callback(), otherHost.hostValue());
    const GuiPin held = gui.accessPin(3);
    // Each of the held accessor's requests runs a nested pinAt on another instance.
    host.answer = [&](const HostCall&) -> std::optional<ResultWord> {
        other.pinAt(9).writeInt(1);
        return std::nullopt;
    };
    held.writeInt(6);
    held.writeInt(7);
    ASSERT_EQ(host.calls().size(), 2u);
    for (const HostCall& call : host.calls()) {
        EXPECT_EQ(call.record, &recordOf(gui));
        EXPECT_EQ(call.index, 3);
    }
    EXPECT_EQ(host.pin(3), 7);
    EXPECT_EQ(otherHost.pin(9), 1);
}

}  // namespace
