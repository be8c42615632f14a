// The tests' view of an instance from outside it: the module bases with what
// module code calls from inside made public, and the state the layer keeps
// private (through the layer's own access, InstanceAccess.h).
#pragma once

#include <cstdint>

#include <qk/SEGUI_base.h>
#include <qk/SEModule_base.h>

#include "InstanceAccess.h"

// The GUI base, its requests callable from a test.
class OpenGui : public qk::SEGUI_base {
public:
    using SEGUI_base::accessPin;
    using SEGUI_base::callHost;
    using SEGUI_base::pinAt;
    using SEGUI_base::queryHostOp20;
    using SEGUI_base::SEGUI_base;
    using SEGUI_base::sendHostOp18;
    using SEGUI_base::sendHostOp19;
    using SEGUI_base::sendHostOp8;
};

// The DSP base, its requests callable from a test.
class OpenModule : public qk::SEModule_base {
public:
    using SEModule_base::callHost;
    using SEModule_base::pinAt;
    using SEModule_base::queryHostOp3;
    using SEModule_base::scheduleRoutine;
    using SEModule_base::SEModule_base;
    using SEModule_base::sendEvent;
    using SEModule_base::setProcessRoutine;
};

// The record the host knows an instance by.
inline qk::DspInstanceRecord& recordOf(qk::SEModule_base& module) {
    return qk::detail::InstanceAccess::record(module);
}
inline qk::GuiInstanceRecord& recordOf(qk::SEGUI_base& gui) {
    return qk::detail::InstanceAccess::record(gui);
}

// An opcode straight to the instance's dispatch, past the record's entry.
inline qk::ResultWord dispatchTo(qk::SEModule_base& module, std::int32_t opcode, std::int32_t index,
                                 std::int32_t value, void* pointer, float floatValue) {
    return qk::detail::InstanceAccess::dispatch(module, opcode, index, value, pointer, floatValue);
}
inline qk::ResultWord dispatchTo(qk::SEGUI_base& gui, std::int32_t opcode, std::int32_t index,
                                 std::int32_t value, void* pointer, float floatValue) {
    return qk::detail::InstanceAccess::dispatch(gui, opcode, index, value, pointer, floatValue);
}

// The DSP instance's pin array (null before open) and current process routine.
inline qk::SEPin* pinsOf(qk::SEModule_base& module) {
    return qk::detail::InstanceAccess::pins(module);
}
inline qk::RoutineRef& processRoutineOf(qk::SEModule_base& module) {
    return qk::detail::InstanceAccess::processRoutine(module);
}

// The library's one shared GUI accessor.
inline qk::GuiPin& sharedPinOfLibrary() {
    return qk::detail::InstanceAccess::sharedPin();
}
