// The DSP instance record as the host sees it after construction, and the
// requests the module base sends to the host.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>
#include <qk/MemberRoutine.h>
#include <qk/SEModule_base.h>

#include "DspProbeModule.h"
#include "InstanceRecordTest.h"
#include "OpenInstances.h"
#include "RecordBytes.h"
#include "RecordingHost.h"

using namespace qk;

namespace {

// Checks every record field the host reads right after construction, the module's own defaults
// (sample rate 44100, block size 1024, no pin array, default process routine), and that building
// alone makes no host call.
TEST(DspRecord, FieldsAfterConstruction) {
    RecordingHost host;
    // Each byte of the host value differs, so a truncated or reordered copy into the record would
    // not compare equal.
    OpenModule module(RecordingHost::callback(), 0x12345678u);
    EXPECT_EQ(recordOf(module).magic, 0x5345504Cu);
    EXPECT_EQ(recordOf(module).version, 1u);
    EXPECT_EQ(recordOf(module).hostValue, 0x12345678u);
    // Both sides are cast to void* so the comparison is about the address alone, whatever type the
    // record declares for object.
    EXPECT_EQ(static_cast<void*>(recordOf(module).object), static_cast<void*>(&module));
    EXPECT_EQ(recordOf(module).reserved1, 0u);
    EXPECT_EQ(recordOf(module).dispatcherEntry, &dspDispatchEntry);
    EXPECT_EQ(recordOf(module).processEntry, &defaultProcess);
    EXPECT_EQ(recordOf(module).eventEntry, &dspEventEntry);
    // Every reserved2 word must read zero, not just the first.
    for (std::uint32_t word : recordOf(module).reserved2) EXPECT_EQ(word, 0u);

    EXPECT_EQ(module.getSampleRate(), 44100.0f);
    EXPECT_EQ(module.getBlockSize(), 1024);
    EXPECT_EQ(pinsOf(module), nullptr);
    // A routine whose code is the default process entry, with zero adjustment and zero further
    // words, is the unbound state that setProcessRoutine later replaces.
    const RoutineRef routine = module.getProcessRoutine();
    EXPECT_EQ(routine.code, &defaultProcess);
    EXPECT_EQ(routine.adjustment, 0);
    EXPECT_EQ(routine.further[0], 0u);
    EXPECT_EQ(routine.further[1], 0u);
    EXPECT_TRUE(host.calls().empty()) << "construction sends nothing";
}

// The module is placement-built into a raw buffer, so any record byte the constructor does not set
// keeps the junk and fails the byte comparison.
TEST(DspRecord, EveryByteIsWrittenWhenBuiltOverJunk) {
    // Built over memory full of junk on every build, so that a byte the
    // constructor leaves alone shows, whatever the stack or heap held before.
    for (const int junk : {0xEE, 0x5A, 0xFF}) {
        // Three different fill values are used, so a byte that happens to match one fill still
        // shows up as wrong under the others.
        alignas(SEModule_base) unsigned char memory[sizeof(SEModule_base)];
        std::memset(memory, junk, sizeof memory);
        auto* module = new (memory) SEModule_base(nullptr, 0xCAFEF00Du);

        // Zero everywhere but in the fields the constructor sets, at this
        // build's offsets (pinned by the layout checks of the record's header).
        std::vector<std::uint8_t> expected(sizeof(DspInstanceRecord), 0);
        // place writes each value's bytes at its field offset; reserved1 and reserved2 are never
        // placed, so they stay zero here and the constructor must clear them.
        place(expected, offsetof(DspInstanceRecord, magic), DspInstanceRecord::kMagic);
        place(expected, offsetof(DspInstanceRecord, version), DspInstanceRecord::kVersion);
        place(expected, offsetof(DspInstanceRecord, hostValue), HostValue{0xCAFEF00Du});
        place(expected, offsetof(DspInstanceRecord, object), module);
        place(expected, offsetof(DspInstanceRecord, dispatcherEntry), &dspDispatchEntry);
        place(expected, offsetof(DspInstanceRecord, processEntry), &defaultProcess);
        place(expected, offsetof(DspInstanceRecord, eventEntry), &dspEventEntry);
        // The whole record is compared as one byte vector, padding included, rather than field by
        // field.
        EXPECT_EQ(bytesOf(&recordOf(*module), sizeof recordOf(*module)), expected)
            << "junk " << junk;

        const RoutineRef routine = module->getProcessRoutine();
        EXPECT_EQ(routine.code, &defaultProcess);
        EXPECT_EQ(std::vector<std::uint32_t>({static_cast<std::uint32_t>(routine.adjustment),
                                              routine.further[0], routine.further[1]}),
                  std::vector<std::uint32_t>({0, 0, 0}));
        EXPECT_EQ(pinsOf(*module), nullptr);
        // Placement new needs an explicit destructor call; the buffer itself is stack memory and
        // is not freed.
        module->~SEModule_base();
    }
}

#if defined(__i386__)
// Only on i386 does an address fit a 32-bit word, so these helpers and the test below exist only
// there.
std::uint32_t addressWord(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}
template <class Function>
std::uint32_t codeWord(Function* function) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(function));
}

// Pins the record to exactly twelve 32-bit words in a fixed order on the 32-bit build.
TEST(DspRecord, ExactBytesOnThe32BitBuild) {
    // Built over memory full of junk: every byte the host sees is written.
    alignas(SEModule_base) unsigned char memory[sizeof(SEModule_base)];
    std::memset(memory, 0xEE, sizeof memory);
    auto* module = new (memory) SEModule_base(nullptr, 0xCAFEF00Du);

    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&recordOf(*module));
    // The first four bytes are the magic word stored lowest byte first, as i386 stores a 32-bit
    // value.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
              (std::vector<std::uint8_t>{0x4C, 0x50, 0x45, 0x53}));
    std::array<std::uint32_t, 12> words{};
    // The static_assert ties the array to the record size, so memcpy copies the whole record and
    // nothing past it.
    static_assert(sizeof words == sizeof recordOf(*module));
    std::memcpy(words.data(), &recordOf(*module), sizeof words);
    // Order: magic, version, host value, object address, reserved1, the dispatcher, process and
    // event entries, then four zero reserved2 words.
    const std::array<std::uint32_t, 12> expected = {0x5345504C,
                                                    1,
                                                    0xCAFEF00D,
                                                    addressWord(module),
                                                    0,
                                                    codeWord(&dspDispatchEntry),
                                                    codeWord(&defaultProcess),
                                                    codeWord(&dspEventEntry),
                                                    0,
                                                    0,
                                                    0,
                                                    0};
    EXPECT_EQ(words, expected);
    module->~SEModule_base();
}
#endif

// callHost's rules, kept alike by both sides (InstanceRecordTest.h).
INSTANTIATE_TYPED_TEST_SUITE_P(DspRecord, InstanceRecord, ::testing::Types<OpenModule>);

TEST(DspRecord, QueryHostOp3AndSendEvent) {
    RecordingHost host;
    OpenModule module(RecordingHost::callback(), host.hostValue());
    // A negative position checks that queryHostOp3 passes the host's answer back unchanged, sign
    // included.
    host.setPosition(-12);
    EXPECT_EQ(module.queryHostOp3(), -12);

    // Only opcode 19 gets an answer of 5; any other request falls back to the recording host's
    // default.
    host.answer = [](const HostCall& call) {
        return call.opcode == 19 ? std::optional<ResultWord>(5) : std::nullopt;
    };
    // An all-ones stamp and a top-bit-only value check that no word is sign-extended or narrowed
    // on its way into the event.
    EXPECT_EQ(module.sendEvent(0xFFFFFFFFu, 7, 0x80000000u, 0x12345678u, 3), 5);

    ASSERT_EQ(host.calls().size(), 2u);
    const HostCall& query = host.calls()[0];
    const HostCall& event = host.calls()[1];
    EXPECT_EQ(std::vector<std::intptr_t>({query.opcode, query.index, query.value}),
              std::vector<std::intptr_t>({3, 0, 0}));
    EXPECT_EQ(query.pointer, nullptr);
    EXPECT_EQ(query.floatBits, 0u);
    EXPECT_EQ(std::vector<std::intptr_t>({event.opcode, event.index, event.value}),
              std::vector<std::intptr_t>({19, 0, 0}));
    // The event travels behind the pointer; its six words are checked from host.events() below,
    // where the sixth, reserved, is zero.
    EXPECT_NE(event.pointer, nullptr);
    EXPECT_EQ(event.floatBits, 0u);

    ASSERT_EQ(host.events().size(), 1u);
    EXPECT_EQ(wordsOf(host.events()[0]),
              (std::array<std::uint32_t, 6>{0xFFFFFFFFu, 7, 0x80000000u, 0x12345678u, 3, 0}));
}

// A module built with no host callback must still answer every request, and each answer is zero.
TEST(DspRecord, WithoutCallbackEveryRequestAnswersZero) {
    std::vector<std::string> log;
    ProbeModule module(log);
    // The table holds one Int32 row, yet with no host the open step below hears a pin count of 0.
    module.table = {{static_cast<std::int32_t>(PinDatatype::Int32)}};
    // callHost itself answers 0 without callback in InstanceRecordTest.h.
    EXPECT_EQ(module.queryHostOp3(), 0);
    EXPECT_EQ(module.sendEvent(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(module.scheduleRoutine(1, memberRoutine<&ProbeModule::tick>()), 0);

    // setProcessRoutine also rewrites the record's processEntry, so the host calls the member
    // routine directly.
    module.setProcessRoutine(memberRoutine<&ProbeModule::tick>());
    EXPECT_EQ(recordOf(module).processEntry, memberRoutine<&ProbeModule::tick>().code);

    // Open hears a pin count of 0: no array, and describePin is asked for
    // index 0 and for the index before it.
    EXPECT_EQ(sendOpcode(module, 0), 0);
    EXPECT_EQ(pinsOf(module), nullptr);
    // Index -1 lies outside the table, so describePin answers false for it and no pin array is
    // built.
    EXPECT_EQ(module.described, (std::vector<std::int32_t>{0, -1}));

    // A pin bound by hand: its requests answer 0 too.
    float samples[2] = {1.5f, 2.5f};
    float* address = samples;
    // The value 1 is copied over before reading, so the zero seen proves init cleared the
    // HostWord32 pin's storage.
    SEPin hostWord;
    hostWord.init(&module, 0, static_cast<std::int32_t>(PinDatatype::HostWord32), nullptr);
    std::uint32_t initial = 1;
    std::memcpy(&initial, hostWord.getStorage(), sizeof initial);
    EXPECT_EQ(initial, 0u);
    SEPin buffer;
    // The pin is given the address of a float pointer, so the buffer it reads is samples.
    buffer.init(&module, 1, static_cast<std::int32_t>(PinDatatype::Int32), &address);
    EXPECT_EQ(buffer.sendHostOp0(nullptr, 4), 0);
    EXPECT_EQ(buffer.sendHostOp4(nullptr, 4), 0);
    EXPECT_FALSE(buffer.queryHostOp1());
    // readBufferFloat reads samples[0], which is 1.5.
    EXPECT_EQ(buffer.readBufferFloat(), 1.5f) << "element 0 - 0";
}

}  // namespace
