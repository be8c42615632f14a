// The layer's own way into the instances: the entries the records hold, and
// what they (and the layer's tests) reach that module code does not. Not
// installed: nothing outside the layer and its tests includes it.
#pragma once

#include <cstdint>

#include <qk/SEGUI_base.h>
#include <qk/SEModule_base.h>
#include <qk/binary/DspEvent.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/HostCallback.h>
#include <qk/binary/InstanceObject.h>
#include <qk/binary/RoutineRef.h>

namespace qk {

// The records' entries. The dispatchers find the instance through the
// record's object word; the event entry is handed the object itself (a null
// event is ignored). None checks its record or object: the host passes what
// makeModule gave it, before opcode 1. None lets an exception out: a
// dispatcher answers 0 for an operation that throws (Close still ends the
// instance and answers 1), the event entry returns (ExceptionBarrier.h).
// Thread: the host's, as SEModule_base.h and SEGUI_base.h describe.
extern "C" ResultWord QK_CDECL dspDispatchEntry(DspInstanceRecord* record, std::int32_t opcode,
                                                std::int32_t index, std::int32_t value,
                                                void* pointer, float floatValue);
extern "C" void QK_CDECL dspEventEntry(DspObject* object, DspEvent* event);
extern "C" ResultWord QK_CDECL guiDispatchEntry(GuiInstanceRecord* record, std::int32_t opcode,
                                                std::int32_t index, std::int32_t value,
                                                void* pointer, float floatValue);
// The process routine of every instance until module code installs another:
// it ignores whatever the host passes. Thread: the host's.
extern "C" void QK_CDECL defaultProcess(DspObject* object);

namespace detail {

// What the entries (and the tests) need of an instance beyond its public
// face: its record, its dispatch, its state.
struct InstanceAccess {
    static DspInstanceRecord& record(SEModule_base& module) { return module.record_; }
    static GuiInstanceRecord& record(SEGUI_base& gui) { return gui.record_; }

    static ResultWord dispatch(SEModule_base& module, std::int32_t opcode, std::int32_t index,
                               std::int32_t value, void* pointer, float floatValue) {
        return module.dispatch(opcode, index, value, pointer, floatValue);
    }
    static ResultWord dispatch(SEGUI_base& gui, std::int32_t opcode, std::int32_t index,
                               std::int32_t value, void* pointer, float floatValue) {
        return gui.dispatch(opcode, index, value, pointer, floatValue);
    }
    static void onEvent(SEModule_base& module, DspEvent* event) { module.onEvent(event); }

    // The pin array open built (null before), and the current process
    // routine, whose address DSP opcode 13 reports.
    static SEPin* pins(SEModule_base& module) { return module.pins_; }
    static RoutineRef& processRoutine(SEModule_base& module) { return module.processRoutine_; }

    // The library's one shared GUI accessor, and its debug check's flag.
    static GuiPin& sharedPin() { return SEGUI_base::sharedPin_; }
    static void forgetSharedPinBinding() { SEGUI_base::forgetSharedPinBinding(); }

    // The objects the records name, and back.
    static DspObject* object(SEModule_base& module) {
        return reinterpret_cast<DspObject*>(&module);
    }
    static GuiObject* object(SEGUI_base& gui) { return reinterpret_cast<GuiObject*>(&gui); }
    static SEGUI_base& gui(GuiObject* object) { return *reinterpret_cast<SEGUI_base*>(object); }
};

}  // namespace detail

}  // namespace qk
