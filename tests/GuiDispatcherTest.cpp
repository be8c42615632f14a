// The GUI dispatcher: which virtual operation each opcode reaches, with what.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qk/SEGUI_base.h>

#include "InstanceDispatcherTest.h"
#include "OpenInstances.h"

using namespace qk;

namespace {

// A GUI module that writes every operation it receives into a log, which
// outlives it so that close can be observed.
struct ProbeGui : SEGUI_base {
    // Built without a host callback, so nothing here can reach a host.
    explicit ProbeGui(std::vector<std::string>& sink) : SEGUI_base(nullptr, 0), log(sink) {}
    ~ProbeGui() override { log.push_back("destroyed"); }

    // The flag arrives as a bool; the case table shows which index values make it true.
    void onGuiOpcode0(bool flag) override { note("op0 " + std::to_string(flag)); }
    void onClose() override { note("close"); }
    void onGuiOpcode2(std::int32_t index, void* pointer) override {
        note("op2 " + std::to_string(index) + " " + where(pointer));
    }
    void onGuiOpcode3(void* pointer, std::uint32_t bits, IntPair pair) override {
        note("op3 " + triple(pointer, bits, pair));
    }
    void onGuiOpcode4(void* pointer, std::uint32_t bits, IntPair pair) override {
        note("op4 " + triple(pointer, bits, pair));
    }
    void onGuiOpcode5(void* pointer, std::uint32_t bits, IntPair pair) override {
        note("op5 " + triple(pointer, bits, pair));
    }
    void onGuiOpcode8(void* pointer) override { note("op8 " + where(pointer)); }
    void onGuiOpcode9(void* pointer) override { note("op9 " + where(pointer)); }
    // Returns whatever the test has set, so opcode 10's answer can be driven from outside.
    bool onGuiOpcode10() override {
        note("op10");
        return answer10;
    }
    void onGuiOpcode11(std::int32_t index) override { note("op11 " + std::to_string(index)); }
    void onGuiOpcode12(std::int32_t index) override { note("op12 " + std::to_string(index)); }
    void onGuiOpcode6(std::int32_t value, std::int32_t index, void* pointer) override {
        note("op6 " + std::to_string(value) + " " + std::to_string(index) + " " + where(pointer));
    }
    void onGuiPinChanged(GuiPin& pin) override {
        // The pin passed in must belong to this probe and must be a separate object from the
        // library's shared pin accessor.
        note("pin " + std::to_string(pin.index()) + (pin.owner() == this ? " own" : " other"));
        EXPECT_NE(&pin, &sharedPinOfLibrary()) << "the notice's pin is not the shared accessor";
    }

    void note(const std::string& entry) { log.push_back(entry); }
    // Only whether a pointer was passed matters to these checks, not its value.
    static std::string where(void* pointer) { return pointer ? "P" : "null"; }
    static std::string triple(void* pointer, std::uint32_t bits, IntPair pair) {
        return where(pointer) + " " + std::to_string(bits) + " " + std::to_string(pair.first) +
               " " + std::to_string(pair.second);
    }

    std::vector<std::string>& log;
    bool answer10 = false;
};

// One dispatcher call, with its expected return and the exact log it should leave.
struct DispatchCase {
    std::int32_t opcode;
    std::int32_t index;
    std::int32_t value;
    float floatValue;
    ResultWord result;
    std::vector<std::string> log;
};

// Opcodes 3 to 5 get the float as its raw bits, so expected text uses 1.0f's bit pattern.
const std::uint32_t kOneBits = std::bit_cast<std::uint32_t>(1.0f);

TEST(GuiDispatcher, EachOpcodeReachesItsOperation) {
    // Opcode 0's flag is true only for index 1; opcode 2 drops the value; opcodes 3 to 5 pass
    // index and value as a pair, and -0.0f arrives as bits 2147483648; opcode 6 passes value
    // before index; unknown opcodes, negative ones included, reach no operation and return 0.
    const std::vector<DispatchCase> cases = {
        {0, 1, 0, 0.0f, 0, {"op0 1"}},
        {0, 0, 0, 0.0f, 0, {"op0 0"}},
        {0, 2, 0, 0.0f, 0, {"op0 0"}},
        {0, -1, 0, 0.0f, 0, {"op0 0"}},
        {2, 7, 3, 0.0f, 0, {"op2 7 P"}},
        {3, 5, -6, 1.0f, 0, {"op3 P " + std::to_string(kOneBits) + " 5 -6"}},
        {4, 5, -6, 1.0f, 0, {"op4 P " + std::to_string(kOneBits) + " 5 -6"}},
        {5, -1, 9, -0.0f, 0, {"op5 P 2147483648 -1 9"}},
        {6, 4, 11, 0.0f, 0, {"op6 11 4 P"}},
        {7, 2, 0, 0.0f, 0, {"pin 2 own"}},
        {7, 99, 0, 0.0f, 0, {"pin 99 own"}},
        {7, -1, 0, 0.0f, 0, {"pin -1 own"}},
        {8, 0, 0, 0.0f, 0, {"op8 P"}},
        {9, 0, 0, 0.0f, 0, {"op9 P"}},
        {10, 0, 0, 0.0f, 0, {"op10"}},
        {11, 3, 0, 0.0f, 0, {"op11 3"}},
        {12, -4, 0, 0.0f, 0, {"op12 -4"}},
        {13, 0, 0, 0.0f, 0, {}},
        {255, 0, 0, 0.0f, 0, {}},
        {-1, 0, 0, 0.0f, 0, {}},
        {INT32_MIN, 0, 0, 0.0f, 0, {}},
    };
    // Its address makes every call's pointer non-null, so each pointer-taking operation logs "P".
    int pointee = 0;
    for (const DispatchCase& c : cases) {
        std::vector<std::string> log;
        // A fresh probe and log for each case keep one opcode's entries out of the next case's
        // check.
        ProbeGui probe(log);
        GuiInstanceRecord* record = &recordOf(probe);
        EXPECT_EQ(
            record->dispatcherEntry(record, c.opcode, c.index, c.value, &pointee, c.floatValue),
            c.result)
            << "opcode " << c.opcode;
        EXPECT_EQ(log, c.log) << "opcode " << c.opcode << " index " << c.index;
    }
}

TEST(GuiDispatcher, Opcode10AnswersTheModulesBoolean) {
    std::vector<std::string> log;
    ProbeGui probe(log);
    // The dispatcher turns the module's boolean into 0 or 1.
    EXPECT_EQ(dispatchTo(probe, 10, 0, 0, nullptr, 0.0f), 0);
    probe.answer10 = true;
    EXPECT_EQ(dispatchTo(probe, 10, 0, 0, nullptr, 0.0f), 1);

    // OpenGui keeps the base's opcode 10, which answers false.
    OpenGui plain(nullptr, 0);
    EXPECT_EQ(dispatchTo(plain, 10, 0, 0, nullptr, 0.0f), 0) << "the default answers false";
}

}  // namespace

// The GUI side of the rules both dispatchers keep (InstanceDispatcherTest.h).
struct GuiSide {
    using Instance = SEGUI_base;

    // A GUI instance needs no opening: it is ready once built.
    static ProbeGui* openProbe(std::vector<std::string>& log, RecordingHost&) {
        // The probe comes from new, so the caller must delete it; its log outlives that delete,
        // which is how destruction shows up.
        return new ProbeGui(log);
    }
    // Every argument but the opcode is zero or null, which is enough for the default operations
    // being checked.
    static ResultWord send(SEGUI_base& gui, std::int32_t opcode) {
        GuiInstanceRecord* record = &recordOf(gui);
        return record->dispatcherEntry(record, opcode, 0, 0, nullptr, 0.0f);
    }
    // Not 1 (close).
    static constexpr std::int32_t kDefaultOpcodes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    static void prepareHost(RecordingHost&) {}
    // For the GUI base, leaving things alone means making no host call at all.
    static void expectDefaultsLeftAlone(const SEGUI_base&, const RecordingHost& host) {
        EXPECT_TRUE(host.calls().empty()) << "the base asks the host nothing";
    }
};

// Runs the dispatcher rules shared by both sides with GuiSide as the instance kind.
INSTANTIATE_TYPED_TEST_SUITE_P(GuiDispatcher, InstanceDispatcher, ::testing::Types<GuiSide>);
