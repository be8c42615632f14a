// The table-driven DSP side: what describePin writes from a pin table, and
// what it leaves as the caller had it.
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <qk/PinTableModule.h>

#include "DspProbeModule.h"
#include "OpenInstances.h"
#include "RecordingHost.h"

using namespace qk;

namespace {

constexpr std::array<PinRow, 3> kTable{{
    {"Level", PinDirection::In, PinDatatype::Enum16, "range 0,10", PinFlags::GuiSide},
    {"Gate", PinDirection::In, PinDatatype::Bool8, nullptr, PinFlags::GuiSide},
    {"Gain", PinDirection::Out, PinDatatype::Float32, nullptr,
     PinFlags::GuiSide | PinFlags::AlsoDsp},
}};

// The host's record before the call: every byte a recognisable junk value.
PinDescription junkDescription() {
    PinDescription description;
    std::memset(&description, 0xA5, sizeof description);
    return description;
}

std::vector<unsigned char> bytesOf(const PinDescription& description) {
    const auto* first = reinterpret_cast<const unsigned char*>(&description);
    return std::vector<unsigned char>(first, first + sizeof description);
}

// The junk record with the fields of row `index` written over it, and only those.
PinDescription expectedAfter(std::size_t index) {
    PinDescription expected = junkDescription();
    const PinRow& row = kTable[index];
    expected.direction = static_cast<std::int32_t>(row.direction);
    expected.datatype = static_cast<std::int32_t>(row.datatype);
    expected.name = row.name;
    if (row.listText != nullptr) expected.listText = row.listText;
    expected.flags = toWord(row.flags);
    return expected;
}

struct DescribeCase {
    std::int32_t index;
    std::optional<std::size_t> row;  // the row written, or none: false and nothing written
};

TEST(PinTableModule, DescribesEachRowThroughOpcode6AndNothingElse) {
    const DescribeCase cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, std::nullopt},
        {-1, std::nullopt},
        {INT32_MIN, std::nullopt},
        {INT32_MAX, std::nullopt},
    };
    RecordingHost host;
    PinTableModule module(RecordingHost::callback(), host.hostValue(), kTable);
    for (const DescribeCase& c : cases) {
        PinDescription description = junkDescription();
        const ResultWord answer = sendOpcode(module, 6, c.index, 0, &description);
        EXPECT_EQ(answer, c.row ? 1 : 0) << c.index;
        const PinDescription expected = c.row ? expectedAfter(*c.row) : junkDescription();
        EXPECT_EQ(bytesOf(description), bytesOf(expected)) << c.index;
    }
    EXPECT_TRUE(host.calls().empty()) << "describing sends nothing";
}

// The table module with its pins in reach of the test.
struct OpenTableModule : PinTableModule {
    using PinTableModule::PinTableModule;
    using SEModule_base::pinAt;
};

TEST(PinTableModule, OpenBindsOnlyTheRowsTheDspSideServes) {
    // Rows 0 and 1 are served on the GUI side only; row 2 also on the DSP side.
    RecordingHost host;
    host.setPinCount(3);
    OpenTableModule module(RecordingHost::callback(), host.hostValue(), kTable);
    sendOpcode(module, 0);
    EXPECT_EQ(host.opcodes(), std::vector<std::int32_t>{14});
    EXPECT_EQ(module.boundPinCount(), 1);
    EXPECT_EQ(module.pinAt(0)->getDatatype(), static_cast<std::int32_t>(PinDatatype::Float32));
}

}  // namespace
