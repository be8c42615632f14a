// The GUI instance record as the host sees it right after construction.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>
#include <qk/SEGUI_base.h>

#include "InstanceRecordTest.h"
#include "OpenInstances.h"
#include "RecordBytes.h"
#include "RecordingHost.h"

using namespace qk;

namespace {

#if defined(__i386__)
// Appends the low width bytes of word, least significant first, as a little-endian i386 build lays
// them out.
void appendWord(std::vector<std::uint8_t>& bytes, std::uintptr_t word, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

#endif

// After construction the record holds the magic, version 1, the library's dispatcher entry, the
// host value as passed and the object's address, and every reserved word is zero.
TEST(GuiRecord, FieldsAfterConstruction) {
    RecordingHost host;
    OpenGui gui(RecordingHost::callback(), 0x12345678u);
    EXPECT_EQ(recordOf(gui).magic, 0x5345504Du);
    EXPECT_EQ(recordOf(gui).version, 1u);
    EXPECT_EQ(recordOf(gui).dispatcherEntry, &guiDispatchEntry);
    EXPECT_EQ(recordOf(gui).hostValue, 0x12345678u);
    EXPECT_EQ(static_cast<void*>(recordOf(gui).object), static_cast<void*>(&gui));
    for (std::uint32_t word : recordOf(gui).reserved) EXPECT_EQ(word, 0u);
    EXPECT_TRUE(host.calls().empty()) << "construction sends nothing";
}

#if defined(__i386__)
// On i386 the record is 40 bytes: magic and version, then the entry, host value and object as
// 4-byte words, then zeros. A null callback suffices because construction sends nothing.
TEST(GuiRecord, ExactBytesOnThe32BitBuild) {
    OpenGui gui(nullptr, 0xCAFEF00Du);
    std::vector<std::uint8_t> expected = {0x4D, 0x50, 0x45, 0x53, 0x01, 0x00, 0x00, 0x00};
    appendWord(expected, reinterpret_cast<std::uintptr_t>(&guiDispatchEntry), 4);
    appendWord(expected, 0xCAFEF00Du, 4);
    appendWord(expected, reinterpret_cast<std::uintptr_t>(&gui), 4);
    expected.resize(40, 0);
    EXPECT_EQ(bytesOf(&recordOf(gui), sizeof recordOf(gui)), expected);
}
#endif

TEST(GuiRecord, EveryByteIsWrittenWhenBuiltOverJunk) {
    // Built over memory full of junk on every build, so that a byte the
    // constructor leaves alone shows, whatever the stack or heap held before.
    for (const int junk : {0xEE, 0x5A, 0xFF}) {
        // Raw storage with the base class's alignment, in which placement new builds the instance.
        alignas(SEGUI_base) unsigned char memory[sizeof(SEGUI_base)];
        std::memset(memory, junk, sizeof memory);
        auto* gui = new (memory) SEGUI_base(nullptr, 0xCAFEF00Du);

        // Zero everywhere but in the fields the constructor sets, at this
        // build's offsets (pinned by the layout checks of the record's header).
        std::vector<std::uint8_t> expected(sizeof(GuiInstanceRecord), 0);
        place(expected, offsetof(GuiInstanceRecord, magic), GuiInstanceRecord::kMagic);
        place(expected, offsetof(GuiInstanceRecord, version), GuiInstanceRecord::kVersion);
        place(expected, offsetof(GuiInstanceRecord, dispatcherEntry), &guiDispatchEntry);
        place(expected, offsetof(GuiInstanceRecord, hostValue), HostValue{0xCAFEF00Du});
        place(expected, offsetof(GuiInstanceRecord, object), gui);
        EXPECT_EQ(bytesOf(&recordOf(*gui), sizeof recordOf(*gui)), expected) << "junk " << junk;
        // The instance was built by placement new, so its destructor is called by hand and the
        // stack storage needs no freeing.
        gui->~SEGUI_base();
    }
}

// The entry reaches the instance through the record's object word. Opcode 10 calls the override,
// and its true comes back as 1.
TEST(GuiRecord, ObjectWordLeadsBackToTheInstanceThroughTheEntry) {
    struct Answering : SEGUI_base {
        using SEGUI_base::SEGUI_base;
        bool onGuiOpcode10() override { return true; }
    };
    Answering gui(nullptr, 0);
    GuiInstanceRecord* record = &recordOf(gui);
    EXPECT_EQ(record->dispatcherEntry(record, 10, 0, 0, nullptr, 0.0f), 1);
}

// callHost's rules, kept alike by both sides (InstanceRecordTest.h).
INSTANTIATE_TYPED_TEST_SUITE_P(GuiRecord, InstanceRecord, ::testing::Types<OpenGui>);

// The host answers -1 to opcode 20 and 5 to every other opcode. For opcode 20, -1 gives true and a
// later answer of 0 gives false. Each expected row holds the opcode, index, value and whether the
// pointer was passed.
TEST(GuiRecord, FurtherHostRequests) {
    RecordingHost host;
    OpenGui gui(RecordingHost::callback(), host.hostValue());
    host.answer = [](const HostCall& call) -> std::optional<ResultWord> {
        return call.opcode == 20 ? -1 : 5;
    };
    int pointee = 0;
    gui.sendHostOp8(3, 4, &pointee);
    EXPECT_EQ(gui.sendHostOp18(&pointee), 5);
    EXPECT_EQ(gui.sendHostOp19(&pointee), 5);
    EXPECT_TRUE(gui.queryHostOp20(&pointee));
    host.answer = [](const HostCall&) { return std::optional<ResultWord>(0); };
    EXPECT_FALSE(gui.queryHostOp20(nullptr));

    const std::vector<std::vector<std::intptr_t>> expected = {
        {8, 3, 4, 1}, {18, 0, 0, 1}, {19, 0, 0, 1}, {20, 0, 0, 1}, {20, 0, 0, 0}};
    ASSERT_EQ(host.calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HostCall& call = host.calls()[i];
        EXPECT_EQ(call.opcode, expected[i][0]) << i;
        EXPECT_EQ(call.index, expected[i][1]) << i;
        EXPECT_EQ(call.value, expected[i][2]) << i;
        EXPECT_EQ(call.pointer, expected[i][3] ? &pointee : nullptr) << i;
        EXPECT_EQ(call.floatBits, 0u) << i;
    }
}

}  // namespace
