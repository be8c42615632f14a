#pragma once

// The rules both dispatchers keep, written once and run for each side: a
// side's dispatcher test instantiates the suite with a struct of its own
// that gives
//   Instance            the side's base class, built from a callback and a hostValue word;
//   openProbe(log, host)  a new probe instance, opened as the host would,
//                       that logs "close" in onClose and "destroyed" in its destructor;
//   send(instance, opcode)  the host's call through the record's dispatcher entry;
//   kDefaultOpcodes     the opcodes the base class answers 0 to;
//   prepareHost(host)   what the host answers before a plain instance is driven;
//   expectDefaultsLeftAlone(plain, host)  what the base class did after those opcodes.
// The instantiation's prefix is the side's own suite name (DspDispatcher,
// GuiDispatcher), so that a filter on it selects these cases too.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OpenInstances.h"
#include "RecordingHost.h"

template <class Side>
class InstanceDispatcher : public ::testing::Test {};

TYPED_TEST_SUITE_P(InstanceDispatcher);

TYPED_TEST_P(InstanceDispatcher, CloseCallsOnCloseOnceThenDeletesAndAnswersOne) {
    RecordingHost host;
    std::vector<std::string> log;
    auto* probe = TypeParam::openProbe(log, host);
    log.clear();
    EXPECT_EQ(TypeParam::send(*probe, 1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"close", "destroyed"}));
}

TYPED_TEST_P(InstanceDispatcher, DefaultsDoNothingAndAnswerZero) {
    RecordingHost host;
    TypeParam::prepareHost(host);
    typename TypeParam::Instance plain(RecordingHost::callback(), host.hostValue());
    int pointee = 0;
    for (std::int32_t opcode : TypeParam::kDefaultOpcodes) {
        EXPECT_EQ(dispatchTo(plain, opcode, 1, 1, &pointee, 1.0f), 0) << opcode;
    }
    TypeParam::expectDefaultsLeftAlone(plain, host);
}

REGISTER_TYPED_TEST_SUITE_P(InstanceDispatcher, CloseCallsOnCloseOnceThenDeletesAndAnswersOne,
                            DefaultsDoNothingAndAnswerZero);
