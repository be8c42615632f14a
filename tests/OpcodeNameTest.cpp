// The opcode names beside their enums, which the host's traces, its tests
// and the fuzzer print: every opcode of each side has its declared name, no
// other number has one, and the lists of host opcodes hold each opcode once.
#include <cstdint>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiOpcode.h>
#include <qk/binary/HostCallback.h>

using namespace qk;

namespace {

// The names every number from -2 to 40 has, in one string: "0=Open 1=Close ...".
template <typename Opcode>
std::string namesOf() {
    std::string names;
    for (std::int32_t number = -2; number <= 40; ++number) {
        const char* name = opcodeName(static_cast<Opcode>(number));
        if (name != nullptr) names += std::to_string(number) + "=" + name + " ";
    }
    return names;
}

TEST(OpcodeNameTest, EveryOpcodeHasItsNameAndNoOtherNumberHasOne) {
    EXPECT_EQ(namesOf<DspOpcode>(),
              "0=Open 1=Close 2=SetSampleRate 3=SetBlockSize 6=DescribePin 8=Notify 12=Command "
              "13=GetRoutineInfo ");
    EXPECT_EQ(namesOf<GuiOpcode>(), "1=Close 7=PinChanged 10=Query10 ");
    EXPECT_EQ(namesOf<GuiHostOpcode>(),
              "6=WriteText 7=ReadText 8=Request8 14=ReadValue 15=WriteValue 17=ReadWideText "
              "18=Request18 19=Request19 20=Query20 ");
    EXPECT_EQ(namesOf<DspHostOpcode>(),
              "0=PinRequest0 1=PinQuery1 3=Position 4=PinRequest4 7=PinInitialValue "
              "8=PinBufferPosition 10=Opened 14=PinCount 19=Event 22=ProcessRoutineChanged ");
}

template <typename Opcode, std::size_t N>
void expectEachNamedOnceInOrder(const Opcode (&opcodes)[N]) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < N; ++i) {
        ASSERT_NE(opcodeName(opcodes[i]), nullptr) << i;
        EXPECT_TRUE(names.insert(opcodeName(opcodes[i])).second) << opcodeName(opcodes[i]);
        if (i > 0) {
            EXPECT_LT(opcodes[i - 1], opcodes[i]) << opcodeName(opcodes[i]);
        }
    }
}

TEST(OpcodeNameTest, TheListsOfHostOpcodesHoldEveryNamedOneOnce) {
    expectEachNamedOnceInOrder(kGuiHostOpcodes);
    expectEachNamedOnceInOrder(kDspHostOpcodes);
    EXPECT_EQ(std::size(kGuiHostOpcodes), 9u);
    EXPECT_EQ(std::size(kDspHostOpcodes), 10u);
}

// The GUI requests a host answers from the pin their index names.
TEST(OpcodeNameTest, ThePinRequestsAreTheGuiRequestsWhoseIndexNamesAPin) {
    std::string pinRequests;
    for (const GuiHostOpcode opcode : kGuiHostOpcodes) {
        if (indexNamesPin(opcode)) pinRequests += std::string(opcodeName(opcode)) + " ";
    }
    EXPECT_EQ(pinRequests, "WriteText ReadText ReadValue WriteValue ReadWideText ");
    EXPECT_FALSE(indexNamesPin(static_cast<GuiHostOpcode>(14 + 100)));
}

}  // namespace
