// Events the host delivers, the process routine, and routines that travel
// in events.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qk/MemberRoutine.h>
#include <qk/SEModule_base.h>

#include "DspProbeModule.h"
#include "OpenInstances.h"
#include "RecordingHost.h"
#include "RoutineToken.h"

using namespace qk;

namespace {

// The Int32 datatype as the plain integer that description rows use.
constexpr auto kInt32 = static_cast<std::int32_t>(PinDatatype::Int32);

// Builds an event with only the type, value and extra words set; the rest are zero. For pin status
// (type 0), the value is the status and extra is the pin index.
DspEvent eventOf(std::uint32_t type, std::uint32_t value, std::uint32_t extra) {
    return DspEvent{0, type, value, 0, extra, 0};
}

// A probe with three bound pins (0 to 2) in an array of four: the host
// reports four pins and the table describes three.
class DspEventTest : public ::testing::Test {
protected:
    // The host reports four pins while the table describes three. This leaves three bound pins in
    // an array of four, with index 3 allocated but unbound.
    DspEventTest() {
        host.setPinCount(4);
        probe.table = {{kInt32}, {kInt32}, {kInt32}};
    }

    // Clears what opening logged and asked, so each test checks only what happens afterwards.
    void open() {
        sendOpcode(probe, 0);
        log.clear();
        host.clearCalls();
    }

    // Reads the status of each bound pin, in index order.
    std::vector<std::int32_t> statuses() {
        std::vector<std::int32_t> result;
        for (std::int32_t i = 0; i < probe.boundPinCount(); ++i)
            result.push_back(probe.pinAt(i)->getStatus());
        return result;
    }

    RecordingHost host;
    std::vector<std::string> log;
    ProbeModule probe{log, host};
};

// Status 1 reaches the notification (logged as "status 1 1") but reads 0 once delivery returns. A
// lasting status (2 on pin 2) is kept.
TEST_F(DspEventTest, PinStatusReachesThePinAndOneIsSeenOnlyDuringTheNotice) {
    open();
    ASSERT_EQ(probe.boundPinCount(), 3);
    deliverEvent(probe, eventOf(0, 1, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"status 1 1"}));
    EXPECT_EQ(statuses(), (std::vector<std::int32_t>{0, 0, 0}));

    deliverEvent(probe, eventOf(0, 2, 2));
    // 0xFFFFFFF9 is taken as the signed status -7 on pin 0.
    deliverEvent(probe, eventOf(0, 0xFFFFFFF9u, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"status 1 1", "status 2 2", "status 0 -7"}));
    EXPECT_EQ(statuses(), (std::vector<std::int32_t>{-7, 0, 2}));
    // Status changes are handled without calling the host.
    EXPECT_TRUE(host.calls().empty());
}

// The event entry stops what the notification throws; the momentary status
// 1 is taken back all the same, and a lasting one stays.
TEST_F(DspEventTest, PinStatusStaysConsistentWhenTheNotificationThrows) {
    struct ThrowingProbe : ProbeModule {
        using ProbeModule::ProbeModule;
        // Lets the base notification log first, then throws from inside the delivery.
        void onPinStatusChanged(SEPin* pin) override {
            ProbeModule::onPinStatusChanged(pin);
            throw std::runtime_error("status refused");
        }
    };
    ThrowingProbe throwing{log, host};
    // Same three rows as the fixture's probe, so three pins are bound.
    throwing.table = probe.table;
    sendOpcode(throwing, 0);
    ASSERT_EQ(throwing.boundPinCount(), 3);
    EXPECT_NO_THROW(deliverEvent(throwing, eventOf(0, 1, 1)));
    EXPECT_NO_THROW(deliverEvent(throwing, eventOf(0, 2, 2)));
    // The momentary status 1 is back to 0 even though the notification threw.
    EXPECT_EQ(throwing.pinAt(1)->getStatus(), 0);
    EXPECT_EQ(throwing.pinAt(2)->getStatus(), 2);
}

TEST_F(DspEventTest, PinStatusForNoBoundPinIsIgnored) {
    deliverEvent(probe, eventOf(0, 2, 0));  // before open: no array at all
    open();
    // 3: left unbound; 4: past the host's count; the rest far out of range.
    for (std::uint32_t extra : {3u, 4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        // Each of these extra values names no bound pin, so nothing is logged or changed.
        deliverEvent(probe, eventOf(0, 2, extra));
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(statuses(), (std::vector<std::int32_t>{0, 0, 0}));
}

// Type 2 logs the first word, the value, and the low 16 bits of the fourth word, all as unsigned
// decimals. For example 0xDEADBEEF gives 3735928559, 0x12345678 gives 305419896, and 0xABCD1234
// gives 0x1234, which is 4660. The last two words (9, 7) do not appear, and no open is needed.
TEST_F(DspEventTest, ValuesEventGetsOnlyTheLow16BitsOfTheShortValue) {
    deliverEvent(probe, DspEvent{0xDEADBEEFu, 2, 0x12345678u, 0xABCD1234u, 9, 7});
    EXPECT_EQ(log, (std::vector<std::string>{"values 3735928559 305419896 4660"}));
}

TEST_F(DspEventTest, OtherTypesChangeNothing) {
    open();
    const RoutineRef before = probe.getProcessRoutine();
    // Types other than 0 (status), 2 (values) and 21 (routine) are expected to do nothing. This
    // holds even with every word set to 1.
    for (std::uint32_t type : {1u, 3u, 20u, 22u, 0xFFFFFFFFu}) {
        deliverEvent(probe, DspEvent{1, type, 1, 1, 1, 1});
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(statuses(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(probe.getProcessRoutine().code, before.code);
    // The record's process entry must still match the stored routine's code.
    EXPECT_EQ(recordOf(probe).processEntry, before.code);
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(DspEventTest, AMissingEventRecordIsIgnored) {
    // Calls the record's event entry directly with no event.
    recordOf(probe).eventEntry(recordOf(probe).object, nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(DspEventTest, ScheduledRoutineComesBackAndRunsOnTheObject) {
    // The host answers 9 to opcode 19, the request scheduleRoutine makes. Its other calls answer
    // the default.
    host.answer = [](const HostCall& call) {
        return call.opcode == 19 ? std::optional<ResultWord>(9) : std::nullopt;
    };
    RoutineRef routine = memberRoutine<&ProbeModule::tick>();
    // The adjustment and further words are set non-zero to show that they do not travel.
    routine.adjustment = 5;
    routine.further[0] = 1;
    routine.further[1] = 2;
    EXPECT_EQ(probe.scheduleRoutine(77, routine), 9);

    ASSERT_EQ(host.opcodes(), (std::vector<std::int32_t>{19}));
    ASSERT_EQ(host.events().size(), 1u);
    const DspEvent sent = host.events()[0];
    const std::uint32_t token = tokenOfRoutine(routine.code).value_or(0);
    EXPECT_NE(token, 0u);
    // The words are the first argument (77), type 21, and the routine token in extra.
    EXPECT_EQ(wordsOf(sent), (std::array<std::uint32_t, 6>{77, 21, 0, 0, token, 0}))
        << "only the code travels";
#if defined(__i386__)
    EXPECT_EQ(sent.extra, reinterpret_cast<std::uintptr_t>(routine.code))
        << "the code address itself";
#endif
    EXPECT_TRUE(log.empty()) << "nothing runs before the host delivers the event";

    // Delivering the event the host was handed runs tick on the probe.
    deliverEvent(probe, sent);
    EXPECT_EQ(log, (std::vector<std::string>{"tick"}));

    log.clear();
    // A type-21 event with token 0 runs nothing.
    deliverEvent(probe, eventOf(21, 0, 0));
    EXPECT_TRUE(log.empty()) << "the token 0 names no routine";
}

TEST(RoutineToken, RoutinesOfTheLibraryAndTheModuleTravelAndComeBack) {
    // One library routine and two module members, checked for a non-zero token and a round trip
    // back to the same routine.
    const ProcessRoutine routines[] = {&defaultProcess, memberRoutine<&ProbeModule::tick>().code,
                                       memberRoutine<&ProbeModule::onNotify>().code};
    for (ProcessRoutine routine : routines) {
        const auto token = tokenOfRoutine(routine);
        ASSERT_TRUE(token.has_value());
        EXPECT_NE(*token, 0u);
        EXPECT_EQ(routineOfToken(*token), routine);
#if defined(__i386__)
        EXPECT_EQ(*token, reinterpret_cast<std::uintptr_t>(routine));
#endif
    }
    // No routine and token 0 map to each other.
    EXPECT_EQ(tokenOfRoutine(nullptr), std::optional<std::uint32_t>(0u));
    EXPECT_EQ(routineOfToken(0), nullptr);
}

#if !defined(__i386__)
TEST_F(DspEventTest, ARoutineTooFarToTravelIn32BitsIsNotSent) {
    // Routines are placed at distances of 2^32, 2^40 and -2^33 from dspEventEntry. None can become
    // a 32-bit token.
    const auto near = reinterpret_cast<std::uintptr_t>(&dspEventEntry);
    for (std::uintptr_t distance : {std::uintptr_t{1} << 32, std::uintptr_t{1} << 40,
                                    static_cast<std::uintptr_t>(-(std::intptr_t{1} << 33))}) {
        const RoutineRef far{reinterpret_cast<ProcessRoutine>(near + distance), 0, {0, 0}};
        EXPECT_FALSE(tokenOfRoutine(far.code).has_value());
        // scheduleRoutine answers 0 for these and never calls the host.
        EXPECT_EQ(probe.scheduleRoutine(1, far), 0);
    }
    EXPECT_TRUE(host.calls().empty());
}
#endif

// One call to setProcessRoutine. changes says whether the stored routine must be replaced and
// announced.
struct RoutineStep {
    const char* what;
    RoutineRef routine;
    bool changes;
};

TEST_F(DspEventTest, SetProcessRoutineStoresAndAnnouncesOnlyAChange) {
    const ProcessRoutine tick = memberRoutine<&ProbeModule::tick>().code;
    // Any difference in code, adjustment or a further word counts as a change while a routine is
    // set. From no routine to no routine with other words is no change, so those words are not
    // compared when the code is null.
    const std::vector<RoutineStep> steps = {
        {"the current one", {&defaultProcess, 0, {0, 0}}, false},
        {"another routine", {tick, 0, {0, 0}}, true},
        {"the same again", {tick, 0, {0, 0}}, false},
        {"another adjustment", {tick, 4, {0, 0}}, true},
        {"another further word", {tick, 4, {0, 6}}, true},
        {"no routine", {nullptr, 1, {2, 3}}, true},
        {"no routine with other words", {nullptr, 9, {8, 7}}, false},
        {"back to the default", {&defaultProcess, 0, {0, 0}}, true},
    };
    // What the record names when the host hears of the change.
    std::vector<ProcessRoutine> announced;
    // Records the record's process entry at the moment opcode 22 arrives. This shows the record is
    // updated before the host hears of the change.
    host.answer = [&](const HostCall& call) -> std::optional<ResultWord> {
        if (call.opcode == 22)
            announced.push_back(static_cast<DspInstanceRecord*>(call.record)->processEntry);
        return std::nullopt;
    };
    RoutineRef expected = probe.getProcessRoutine();
    for (const RoutineStep& step : steps) {
        host.clearCalls();
        announced.clear();
        probe.setProcessRoutine(step.routine);
        // The expected routine advances only on a change, so a no-change step must leave the
        // previous one in place.
        if (step.changes) expected = step.routine;
        const RoutineRef now = probe.getProcessRoutine();
        EXPECT_EQ(now.code, expected.code) << step.what;
        EXPECT_EQ(now.adjustment, expected.adjustment) << step.what;
        EXPECT_EQ(now.further[0], expected.further[0]) << step.what;
        EXPECT_EQ(now.further[1], expected.further[1]) << step.what;
        EXPECT_EQ(recordOf(probe).processEntry, expected.code) << step.what;
        if (step.changes) {
            ASSERT_EQ(host.calls().size(), 1u) << step.what;
            const HostCall& call = host.calls()[0];
            EXPECT_EQ(call.opcode, 22) << step.what;
            EXPECT_EQ(call.index, 0) << step.what;
            EXPECT_EQ(call.value, 0) << step.what;
            EXPECT_EQ(call.pointer, nullptr) << step.what;
            EXPECT_EQ(call.floatBits, 0u) << step.what;
            EXPECT_EQ(announced, std::vector<ProcessRoutine>{step.routine.code}) << step.what;
        } else {
            EXPECT_TRUE(host.calls().empty()) << step.what;
        }
    }
}

TEST_F(DspEventTest, TheProcessEntryRunsTheInstalledMember) {
    probe.setProcessRoutine(memberRoutine<&ProbeModule::tick>());
    // Calls the record's process entry the way the host would, with the record's object.
    recordOf(probe).processEntry(recordOf(probe).object);
    EXPECT_EQ(log, (std::vector<std::string>{"tick"}));
    // The default routine logs nothing, whether given an object or null.
    defaultProcess(recordOf(probe).object);  // does nothing with what it is given
    defaultProcess(nullptr);
    EXPECT_EQ(log.size(), 1u);
}

// A module class whose DSP base is not its first base: the object the host
// hands over is the base's address, and the member must still run on the
// whole object.
// Polymorphic, so that it, not the module base, comes first in the object.
struct Payload {
    virtual ~Payload() = default;
    int weight = 3;
};
// Payload comes first, so the ProbeModule part sits at a non-zero offset inside the object.
struct LayeredModule : Payload, ProbeModule {
    using ProbeModule::ProbeModule;
    // Records the address the member was called on.
    void touch() { seen = this; }
    LayeredModule* seen = nullptr;
};

TEST(MemberRoutine, RunsOnTheWholeObjectOfAClassWithFurtherBases) {
    std::vector<std::string> log;
    LayeredModule module(log);
    module.setProcessRoutine(memberRoutine<&LayeredModule::touch>());
    // Confirms that the object the host hands over is the ProbeModule part's address, not the
    // whole object's.
    ASSERT_NE(static_cast<void*>(recordOf(module).object), static_cast<void*>(&module));
    recordOf(module).processEntry(recordOf(module).object);
    // The member still runs with the whole object's address.
    EXPECT_EQ(module.seen, &module);

    module.seen = nullptr;
    RecordingHost host;
    LayeredModule scheduled(log, host);
    // The scheduled path, through the event the host receives and delivers, must adjust the
    // address in the same way.
    scheduled.scheduleRoutine(0, memberRoutine<&LayeredModule::touch>());
    ASSERT_EQ(host.events().size(), 1u);
    deliverEvent(scheduled, host.events()[0]);
    EXPECT_EQ(scheduled.seen, &scheduled);
}

}  // namespace
