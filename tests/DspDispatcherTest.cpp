// The DSP dispatcher: which virtual operation each opcode reaches, with what.
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qk/SEModule_base.h>

#include "DspProbeModule.h"
#include "InstanceDispatcherTest.h"
#include "OpenInstances.h"

using namespace qk;

namespace {

// One row of the table: the opcode and arguments sent, the log lines the probe must write, and the
// sample rate and block size it must hold afterwards. The defaults 44100 and 1024 are what a probe
// reports when the opcode stores neither.
struct DispatchCase {
    std::int32_t opcode;
    std::int32_t index;
    std::int32_t value;
    float floatValue;
    std::vector<std::string> log;
    float sampleRate = 44100.0f;  // afterwards
    std::int32_t blockSize = 1024;
};

// Each row gets a fresh log and probe, so nothing stored by one row can satisfy another. In the
// rows, opcode 2 stores only the float (48000 ignores index 3 and value 77), and opcode 3 stores
// only the value (-5 ignores the float 2.5). Opcode 8 adds "notifyValue" only for index 3 here; 0,
// -5 and INT32_MIN give just "notify". The remaining listed opcodes, including 255, -1 and
// INT32_MIN, log nothing.
TEST(DspDispatcher, EachOpcodeReachesItsOperationAndStoresOnlyItsOwnArgument) {
    const std::vector<DispatchCase> cases = {
        {0, 3, 4, 1.0f, {"open"}},
        {2, 3, 77, 48000.0f, {"rate 48000.000000"}, 48000.0f},
        {2, 0, 0, -1.0f, {"rate -1.000000"}, -1.0f},
        {3, 3, -5, 2.5f, {"block -5"}, 44100.0f, -5},
        {3, 0, INT32_MIN, 0.0f, {"block -2147483648"}, 44100.0f, INT32_MIN},
        {4, 1, 1, 1.0f, {}},
        {5, 1, 1, 1.0f, {}},
        {7, 1, 1, 1.0f, {}},
        {8, 0, 9, 1.0f, {"notify"}},
        {8, -5, 9, 1.0f, {"notify"}},
        {8, INT32_MIN, 9, 1.0f, {"notify"}},
        {8, 3, 9, 1.0f, {"notify", "notifyValue 3"}},
        {9, 1, 1, 1.0f, {}},
        {10, 1, 1, 1.0f, {}},
        {11, 1, 1, 1.0f, {}},
        {12, 4, 9, 1.0f, {"command 9 4 P"}},
        {14, 1, 1, 1.0f, {}},
        {255, 1, 1, 1.0f, {}},
        {-1, 1, 1, 1.0f, {}},
        {INT32_MIN, 1, 1, 1.0f, {}},
    };
    // A single int whose address goes out as the pointer argument of every row.
    int pointee = 0;
    for (const DispatchCase& c : cases) {
        std::vector<std::string> log;
        ProbeModule probe(log);
        // Every opcode in the table answers 0, unknown ones included.
        EXPECT_EQ(sendOpcode(probe, c.opcode, c.index, c.value, &pointee, c.floatValue), 0)
            << "opcode " << c.opcode;
        EXPECT_EQ(log, c.log) << "opcode " << c.opcode << " index " << c.index;
        EXPECT_EQ(probe.getSampleRate(), c.sampleRate) << "opcode " << c.opcode;
        EXPECT_EQ(probe.getBlockSize(), c.blockSize) << "opcode " << c.opcode;
        // Opening may ask for pin descriptions, so only opcode 0 is exempt from the rule that
        // nothing gets described.
        if (c.opcode != 0) {
            EXPECT_TRUE(probe.described.empty()) << "opcode " << c.opcode;
        }
    }
}

// NaN, infinity, negative zero and the smallest denormal are compared by bit pattern, because
// float equality fails for NaN and cannot tell -0.0 from 0.0.
TEST(DspDispatcher, SampleRateIsStoredAsGiven) {
    std::vector<std::string> log;
    OpenModule plain(nullptr, 0);
    const float rates[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -0.0f, 1e-45f};
    for (float rate : rates) {
        EXPECT_EQ(sendOpcode(plain, 2, 0, 0, nullptr, rate), 0);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(plain.getSampleRate()),
                  std::bit_cast<std::uint32_t>(rate));
    }
}

// A probe with one Float32 description marked GuiSide and RepeatLast and bound to variable. The
// host's record is pre-filled with 0xA5 bytes, so any byte the module leaves untouched can be seen
// afterwards.
class DescribePinTest : public ::testing::Test {
protected:
    DescribePinTest() {
        probe.table = {{static_cast<std::int32_t>(PinDatatype::Float32),
                        PinFlags::GuiSide | PinFlags::RepeatLast, &variable}};
        std::memset(&hostRecord, 0xA5, sizeof hostRecord);
    }

    std::vector<std::string> log;
    ProbeModule probe{log};
    int variable = 0;
    PinDescription hostRecord;
};

TEST_F(DescribePinTest, WritesStraightIntoTheHostsRecord) {
    // Opcode 6 with index 0 answers 1 and fills the record from the row. Datatype 6 is the row's
    // Float32, and 0x408 is the flags word the record must carry.
    EXPECT_EQ(sendOpcode(probe, 6, 0, 0, &hostRecord), 1);
    EXPECT_EQ(hostRecord.valuePointer, &variable);
    EXPECT_EQ(hostRecord.direction, 0);
    EXPECT_EQ(hostRecord.datatype, 6);
    EXPECT_STREQ(hostRecord.name, "Probe");
    EXPECT_EQ(hostRecord.flags, 0x408u);
    // Not cleared first: what the module leaves alone keeps the host's bytes.
    EXPECT_EQ(hostRecord.reserved1, 0xA5A5A5A5u);
    EXPECT_EQ(hostRecord.reserved2, 0xA5A5A5A5u);
    // The pointer-sized field is read as raw bytes. The cast trims the 0xA5 pattern to the pointer
    // width on 32-bit builds.
    std::uintptr_t listText = 0;
    std::memcpy(&listText, &hostRecord.listText, sizeof listText);
    EXPECT_EQ(listText, static_cast<std::uintptr_t>(0xA5A5A5A5A5A5A5A5ull));
    // Index 0 was described exactly once, and describing logs nothing.
    EXPECT_EQ(probe.described, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(log.empty());
}

// Only index 0 has a description, so each of these indices must answer 0. The record must also
// stay byte-for-byte equal to the copy taken before.
TEST_F(DescribePinTest, NoSuchPinAnswersZeroAndLeavesTheRecordAsItWas) {
    PinDescription before;
    std::memcpy(&before, &hostRecord, sizeof before);
    for (std::int32_t index : {1, 5, -1, INT32_MIN}) {
        EXPECT_EQ(sendOpcode(probe, 6, index, 0, &hostRecord), 0) << index;
        EXPECT_EQ(std::memcmp(&before, &hostRecord, sizeof before), 0) << index;
    }
    // A host that hands no record is answered "no such pin", unasked.
    probe.described.clear();
    // The module's describe is not reached at all here: described stays empty.
    EXPECT_EQ(sendOpcode(probe, 6, 0, 0, nullptr), 0);
    EXPECT_TRUE(probe.described.empty());
}

// Opcode 13 answers the address of one shared record, so both instances get the same pointer. Its
// routine field names whichever instance asked last, and the index and value (5, 6) change
// nothing.
TEST(DspDispatcher, RoutineInfoIsOneRecordDescribingTheInstanceAskedLast) {
    std::vector<std::string> log;
    ProbeModule first(log);
    ProbeModule second(log);
    const ResultWord fromFirst = sendOpcode(first, 13, 5, 6);
    const ResultWord fromSecond = sendOpcode(second, 13);
    ASSERT_NE(fromFirst, 0);
    EXPECT_EQ(fromFirst, fromSecond);
    const auto* info = reinterpret_cast<const RoutineRefInfo*>(fromSecond);
    EXPECT_EQ(info->one, 1u);
    EXPECT_EQ(info->refSize, sizeof(RoutineRef));
    EXPECT_EQ(info->routine, &processRoutineOf(second));
    EXPECT_EQ(info->zero, 0u);

    // Asking the first instance again rewrites the routine in that same record.
    EXPECT_EQ(sendOpcode(first, 13), fromFirst);
    EXPECT_EQ(info->routine, &processRoutineOf(first));
    EXPECT_TRUE(log.empty()) << "no virtual operation";
}

}  // namespace

// The DSP side of the rules both dispatchers keep (InstanceDispatcherTest.h).
struct DspSide {
    using Instance = SEModule_base;

    // Opened with one pin described while the host counts two.
    static ProbeModule* openProbe(std::vector<std::string>& log, RecordingHost& host) {
        // The host reports two pins while the table has one row, so open meets a count larger than
        // the descriptions.
        host.setPinCount(2);
        auto* probe = new ProbeModule(log, host);
        probe->table = {{static_cast<std::int32_t>(PinDatatype::Int32)}};
        sendOpcode(*probe, 0);
        return probe;
    }
    static ResultWord send(SEModule_base& module, std::int32_t opcode) {
        return sendOpcode(module, opcode);
    }
    // Not 1 (close) nor 13, which answers the routine record.
    static constexpr std::int32_t kDefaultOpcodes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Three reported pins, for a base instance that describes none.
    static void prepareHost(RecordingHost& host) { host.setPinCount(3); }
    static void expectDefaultsLeftAlone(const SEModule_base& plain, const RecordingHost& host) {
        // Open's pin-count request (opcode 14) is the only host call the default operations make.
        EXPECT_EQ(plain.boundPinCount(), 0) << "the base describes no pin";
        EXPECT_EQ(host.opcodes(), (std::vector<std::int32_t>{14})) << "only open asks the host";
    }
};

// Runs the shared dispatcher rules against the DSP side.
INSTANTIATE_TYPED_TEST_SUITE_P(DspDispatcher, InstanceDispatcher, ::testing::Types<DspSide>);
