// Pin set-up at open, and the pins' own requests to the host.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <qk/SEModule_base.h>
#include <qk/SEPin.h>

#include "DspProbeModule.h"
#include "OpenInstances.h"
#include "RecordingHost.h"

using namespace qk;

namespace {

// Datatype constants as the plain integers used in description rows.
constexpr auto kEnum16 = static_cast<std::int32_t>(PinDatatype::Enum16);
constexpr auto kBool8 = static_cast<std::int32_t>(PinDatatype::Bool8);
constexpr auto kHostWord = static_cast<std::int32_t>(PinDatatype::HostWord32);
constexpr auto kFloat = static_cast<std::int32_t>(PinDatatype::Float32);
constexpr PinFlags kGui = PinFlags::GuiSide;
constexpr PinFlags kRepeat = PinFlags::RepeatLast;

// Where a bound pin's value variable is.
enum class Holds { OwnStorage, ModuleVariable, Nothing };

// One bound pin as expected after open. storageWord is the expected content of the pin's own
// storage, read over only the bytes its datatype uses.
struct ExpectedPin {
    std::int32_t datatype;
    Holds holds = Holds::OwnStorage;
    std::uint32_t storageWord = 0;  // the bytes of storage the datatype uses
};

// One open scenario. described lists the indices the module is asked to describe, in order.
// requests lists host calls as (opcode, index), by default only the pin-count request (14, 0).
struct OpenCase {
    const char* what;
    std::vector<ProbePinRow> table;
    std::int32_t reportedPins;
    std::vector<ExpectedPin> pins;  // the bound pins 0 .. n-1, in order
    std::vector<std::int32_t> described;
    std::vector<std::pair<std::int32_t, std::int32_t>> requests = {{14, 0}};  // opcode, index
};

// The bytes of storage a datatype's value uses.
std::size_t usedBytes(std::int32_t datatype) {
    // Enum16 uses 2 bytes and Bool8 1; every other datatype is read as 4. The copy fills only
    // those bytes of a zeroed word.
    if (datatype == kEnum16) return 2;
    if (datatype == kBool8) return 1;
    return 4;
}

// A module-owned variable that some rows bind their pin to.
std::int32_t moduleVariable = 0;

TEST(DspPinSetUp, OpenBindsPinsToTheDescriptionsThatWantThem) {
    const auto mine = static_cast<void*>(&moduleVariable);
    // In "the last description repeats", indices 0 and 1 are described and 2 fails. Index 1 is
    // then asked again, and its Int row fills pins 1 to 4. A GUI-side row takes no pin index
    // unless it is also DSP. A repeated pin gets its own storage even when the repeated row names
    // a module variable.
    const std::vector<OpenCase> cases = {
        {"one float pin", {{kFloat}}, 1, {{kFloat}}, {0, 1, 0}},
        {"a module variable",
         {{kInt, PinFlags::None, mine}},
         1,
         {{kInt, Holds::ModuleVariable}},
         {0, 1, 0}},
        {"a GUI-side description uses no index",
         {{kInt}, {kInt, kGui}, {kFloat}},
         2,
         {{kInt}, {kFloat}},
         {0, 1, 2, 3, 2}},
        {"a GUI-side description that is also DSP gets a pin",
         {{kInt}, {kInt, kGui | PinFlags::AlsoDsp}, {kFloat}},
         3,
         {{kInt}, {kInt}, {kFloat}},
         {0, 1, 2, 3, 2}},
        {"the last description repeats",
         {{kFloat}, {kInt, kRepeat}},
         5,
         {{kFloat}, {kInt}, {kInt}, {kInt}, {kInt}},
         {0, 1, 2, 1}},
        {"fewer pins than descriptions", {{kFloat}, {kInt, kRepeat}}, 1, {{kFloat}}, {0, 1, 0}},
        {"more pins and no repeat", {{kFloat}, {kInt}}, 4, {{kFloat}, {kInt}}, {0, 1, 2, 1}},
        {"a last GUI-side pin that is also DSP repeats",
         {{kFloat}, {kInt, kGui | PinFlags::AlsoDsp | kRepeat}},
         4,
         {{kFloat}, {kInt}, {kInt}, {kInt}},
         {0, 1, 2, 1}},
        {"a last GUI-side-only pin does not repeat",
         {{kFloat}, {kInt, kGui | kRepeat}},
         3,
         {{kFloat}},
         {0, 1, 2, 1}},
        {"repeated pins get their own storage",
         {{kFloat}, {kInt, kRepeat, mine}},
         3,
         {{kFloat}, {kInt, Holds::ModuleVariable}, {kInt}},
         {0, 1, 2, 1}},
        {"no description", {}, 2, {}, {0, -1}},
        {"a host word asks the host once for its initial value",
         {{kInt}, {kHostWord}},
         2,
         {{kInt}, {kHostWord, Holds::OwnStorage, 0x12345678u}},
         {0, 1, 2, 1},
         {{14, 0}, {7, 1}}},
        {"list and boolean values", {{kEnum16}, {kBool8}}, 2, {{kEnum16}, {kBool8}}, {0, 1, 2, 1}},
        {"datatypes without storage",
         {{1}, {2}, {3}, {7}, {9}, {-1}},
         6,
         {{1, Holds::Nothing},
          {2, Holds::Nothing},
          {3, Holds::Nothing},
          {7, Holds::Nothing},
          {9, Holds::Nothing},
          {-1, Holds::Nothing}},
         {0, 1, 2, 3, 4, 5, 6, 5}},
        {"the plug-ins' three GUI-side pins",
         {{kInt, kGui}, {kInt, kGui}, {kInt, kGui}},
         3,
         {},
         {0, 1, 2, 3, 2}},
        {"no pins reported", {{kFloat}, {kInt}}, 0, {}, {0, -1}},
        {"a negative pin count", {{kFloat, kRepeat}}, -3, {}, {0, -1}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        host.setPinCount(c.reportedPins);
        // Both pins get host initial values. Only the host-word pin asks for its own (opcode 7,
        // index 1), so the int pin 0 keeps storage 0, not 55.
        host.setInitialValue(0, 55);
        host.setInitialValue(1, 0x12345678);
        std::vector<std::string> log;
        ProbeModule probe(log, host);
        probe.table = c.table;
        EXPECT_EQ(sendOpcode(probe, 0), 0);

        EXPECT_EQ(probe.described, c.described);
        std::vector<std::pair<std::int32_t, std::int32_t>> requests;
        for (const HostCall& call : host.calls()) requests.emplace_back(call.opcode, call.index);
        EXPECT_EQ(requests, c.requests);
        // The array exists exactly when the host reports a positive count, even when every row is
        // GUI-side and no pin is bound.
        EXPECT_EQ(pinsOf(probe) != nullptr, c.reportedPins > 0);
        ASSERT_EQ(probe.boundPinCount(), static_cast<std::int32_t>(c.pins.size()));
        for (std::int32_t i = 0; i < probe.boundPinCount(); ++i) {
            const ExpectedPin& want = c.pins[static_cast<std::size_t>(i)];
            const SEPin* pin = probe.pinAt(i);
            EXPECT_EQ(pin->getOwner(), &probe) << i;
            EXPECT_EQ(pin->getIndex(), i);
            EXPECT_EQ(pin->getStatus(), 0) << i;
            EXPECT_EQ(pin->getDatatype(), want.datatype) << i;
            std::uint32_t storageWord = 0;
            switch (want.holds) {
                case Holds::OwnStorage:
                    EXPECT_EQ(pin->getValuePointer(), pin->getStorage()) << i;
                    // Reads only the datatype's bytes into a zeroed word, so bytes past a 1- or
                    // 2-byte value are not compared.
                    std::memcpy(&storageWord, pin->getStorage(), usedBytes(want.datatype));
                    EXPECT_EQ(storageWord, want.storageWord) << i;
                    break;
                case Holds::ModuleVariable:
                    EXPECT_EQ(pin->getValuePointer(), mine) << i;
                    // With a module variable, the pin's whole 4-byte storage must still read zero.
                    std::memcpy(&storageWord, pin->getStorage(), sizeof storageWord);
                    EXPECT_EQ(storageWord, 0u) << i;
                    break;
                case Holds::Nothing:
                    EXPECT_EQ(pin->getValuePointer(), nullptr) << i;
                    break;
            }
        }
    }
}

TEST(DspPinSetUp, AFloatPinsOwnStorageReadsZero) {
    RecordingHost host;
    host.setPinCount(1);
    std::vector<std::string> log;
    ProbeModule probe(log, host);
    probe.table = {{kFloat}};
    sendOpcode(probe, 0);
    ASSERT_EQ(probe.boundPinCount(), 1);
    // Starts at -1 so a value that was never written cannot pass as 0.0.
    float value = -1.0f;
    std::memcpy(&value, probe.pinAt(0)->getValuePointer(), sizeof value);
    EXPECT_EQ(value, 0.0f);
}

// Two pins after a GUI-side description: pin 0 with its own storage, pin 1
// with a module variable that holds the address of a float array.
class DspPinRequestTest : public ::testing::Test {
protected:
    DspPinRequestTest() {
        host.setPinCount(2);
        probe.table = {{kInt, kGui}, {kInt}, {kInt, PinFlags::None, &bufferAddress}};
        sendOpcode(probe, 0);
        host.clearCalls();
    }

    SEPin& pin() { return *probe.pinAt(1); }

    RecordingHost host;
    std::vector<std::string> log;
    ProbeModule probe{log, host};
    float samples[32] = {};
    // Points to the middle of samples, so elements from -16 to 15 stay inside the array.
    float* bufferAddress = &samples[16];
};

TEST_F(DspPinRequestTest, Opcodes0And4CarryThePinsIndexAndTheCallersArguments) {
    // The host answers opcode + 30, so each result shows which opcode was sent.
    host.answer = [](const HostCall& call) { return std::optional<ResultWord>(call.opcode + 30); };
    int pointee = 0;
    EXPECT_EQ(probe.pinAt(0)->sendHostOp0(&pointee, -9), 30);
    EXPECT_EQ(pin().sendHostOp4(nullptr, INT32_MIN), 34);
    ASSERT_EQ(host.calls().size(), 2u);
    const HostCall& first = host.calls()[0];
    const HostCall& second = host.calls()[1];
    EXPECT_EQ(first.record, &recordOf(probe));
    EXPECT_EQ(std::vector<std::int32_t>({first.opcode, first.index, first.value}),
              std::vector<std::int32_t>({0, 0, -9}));
    EXPECT_EQ(first.pointer, &pointee);
    EXPECT_EQ(first.floatBits, 0u);
    // Opcode 4 carries pin 1's index, with INT32_MIN passed through as given.
    EXPECT_EQ(std::vector<std::int32_t>({second.opcode, second.index, second.value}),
              std::vector<std::int32_t>({4, 1, INT32_MIN}));
    EXPECT_EQ(second.pointer, nullptr);
    EXPECT_EQ(second.floatBits, 0u);
}

TEST_F(DspPinRequestTest, QueryHostOp1IsTrueForEveryNonZeroAnswer) {
    const std::vector<std::pair<ResultWord, bool>> answers = {
        {1, true}, {-1, true}, {INT32_MIN, true}, {2, true}, {0, false}};
    for (const auto& [answer, expected] : answers) {
        host.clearCalls();
        host.answer = [answer = answer](const HostCall&) {
            return std::optional<ResultWord>(answer);
        };
        EXPECT_EQ(pin().queryHostOp1(), expected) << answer;
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0].opcode, 1);
        EXPECT_EQ(host.calls()[0].index, 1);
        EXPECT_EQ(host.calls()[0].pointer, nullptr);
    }
}

struct BufferCase {
    std::int32_t start;  // host opcode 8's answer
    std::int32_t now;    // host opcode 3's answer
    std::int32_t element;
};

TEST_F(DspPinRequestTest, ReadBufferFloatReadsElementNowMinusStartWithWrapAround) {
    // Each element holds its position plus 0.5, so a read from the wrong element is visible.
    for (std::size_t i = 0; i < 32; ++i) samples[i] = static_cast<float>(i) + 0.5f;
    // The element is now minus start in wrapping 32-bit arithmetic. For example INT32_MIN -
    // INT32_MAX gives 1, and INT32_MAX - (INT32_MIN + 5) gives -6. The float read is that many
    // elements from the address held in the pin's variable.
    const std::vector<BufferCase> cases = {
        {4, 10, 6},   // the address plus 24 bytes
        {10, 4, -6},  // before the address
        {-3, -3, 0},
        {INT32_MAX, INT32_MIN, 1},  // the difference wraps instead of overflowing
        {INT32_MIN, INT32_MAX, -1},
        {INT32_MIN + 5, INT32_MAX, -6},  // wraps round to a negative element
    };
    ASSERT_EQ(pin().getValuePointer(), &bufferAddress);
    for (const BufferCase& c : cases) {
        host.clearCalls();
        host.setBufferPosition(1, c.start);
        host.setPosition(c.now);
        const float expected = samples[16 + c.element];
        EXPECT_EQ(pin().readBufferFloat(), expected) << c.start << " " << c.now;
        std::vector<std::pair<std::int32_t, std::int32_t>> requests;
        for (const HostCall& call : host.calls()) requests.emplace_back(call.opcode, call.index);
        // The host is asked for the pin's start (opcode 8 with the pin's index) before the current
        // position (opcode 3).
        EXPECT_EQ(requests, (std::vector<std::pair<std::int32_t, std::int32_t>>{{8, 1}, {3, 0}}));
    }
}

TEST_F(DspPinRequestTest, ReadBufferFloatWithoutValueVariableAnswersZero) {
    SEPin empty;
    // Datatype 3 has no storage, so with no module variable the pin has no value pointer.
    empty.init(&probe, 7, 3, nullptr);
    ASSERT_EQ(empty.getValuePointer(), nullptr);
    host.setBufferPosition(7, 2);
    host.setPosition(9);
    EXPECT_EQ(empty.readBufferFloat(), 0.0f);
    EXPECT_EQ(host.opcodes(), (std::vector<std::int32_t>{8, 3})) << "the host is still asked";
}

#if defined(__i386__)
TEST_F(DspPinRequestTest, ReadBufferFloatThroughThePinsOwn32BitWord) {
    samples[19] = 42.25f;
    // The host's initial word for a host-word pin is the array's address.
    host.setInitialValue(5,
                         static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&samples[16])));
    SEPin hostWord;
    hostWord.init(&probe, 5, kHostWord, nullptr);
    host.setBufferPosition(5, 100);
    host.setPosition(103);
    // 103 - 100 gives element 3 from samples[16], which is samples[19].
    EXPECT_EQ(hostWord.readBufferFloat(), 42.25f);
}
#endif

TEST_F(DspPinRequestTest, InitWithAModuleVariableClearsAllFourBytesOfStorage) {
    SEPin reused;
    // A first init leaves storage in use, so the second init must clear it.
    reused.init(&probe, 0, kInt, nullptr);
    reused.init(&probe, 3, kHostWord, &moduleVariable);
    std::uint32_t storageWord = 1;
    // All four bytes are checked, not just the bytes the earlier datatype used.
    std::memcpy(&storageWord, reused.getStorage(), sizeof storageWord);
    EXPECT_EQ(storageWord, 0u);
    EXPECT_EQ(reused.getValuePointer(), &moduleVariable);
    EXPECT_EQ(reused.getIndex(), 3);
    EXPECT_TRUE(host.calls().empty()) << "a host word with a module variable asks nothing";
}

}  // namespace
