#pragma once

// The rules both instance records keep towards the host, written once and
// run for each side: a side's record test instantiates the suite with its
// base class (SEModule_base, SEGUI_base), which is built from a callback and
// a hostValue word, has a `record`, and sends requests with callHost.
// The instantiation's prefix is the side's own suite name (DspRecord,
// GuiRecord), so that a filter on it selects these cases too.
#include <optional>

#include <gtest/gtest.h>

#include "RecordingHost.h"

template <class Instance>
class InstanceRecord : public ::testing::Test {};

TYPED_TEST_SUITE_P(InstanceRecord);

TYPED_TEST_P(InstanceRecord, CallHostPassesTheRecordNeverTheObjectAndWithoutCallbackSendsNothing) {
    RecordingHost host;
    TypeParam instance(RecordingHost::callback(), host.hostValue());
    host.answer = [](const HostCall&) { return std::optional<qk::ResultWord>(-7); };
    int pointee = 0;
    EXPECT_EQ(instance.callHost(42, -3, 9, &pointee, 2.5f), -7);
    ASSERT_EQ(host.calls().size(), 1u);
    const HostCall& call = host.calls()[0];
    EXPECT_EQ(call.record, &recordOf(instance));
    EXPECT_EQ(call.opcode, 42);
    EXPECT_EQ(call.index, -3);
    EXPECT_EQ(call.value, 9);
    EXPECT_EQ(call.pointer, &pointee);
    EXPECT_EQ(call.floatBits, 0x40200000u);

    TypeParam silent(nullptr, host.hostValue());
    EXPECT_EQ(silent.callHost(14, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(host.calls().size(), 1u) << "a request without callback reaches no host";
}

REGISTER_TYPED_TEST_SUITE_P(InstanceRecord,
                            CallHostPassesTheRecordNeverTheObjectAndWithoutCallbackSendsNothing);
