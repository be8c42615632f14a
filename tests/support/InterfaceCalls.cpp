// Compiled with -mrtd on the 32-bit build (see the header): nothing here may
// call a function whose type is not explicitly cdecl, so the file calls only
// through the interface's own types and deliverHostRequest.
#include "InterfaceCalls.h"

using namespace qk;

namespace {

// QK_CDECL matches HostCallback's annotated type, so the address can be taken inside this -mrtd
// unit. All six arguments go on unchanged to whichever deliverHostRequest the program links.
ResultWord QK_CDECL hostEntry(void* record, std::int32_t opcode, std::int32_t index,
                              std::int32_t value, void* pointer, float floatValue) {
    return deliverHostRequest(record, opcode, index, value, pointer, floatValue);
}

}  // namespace

// Returns the same file-local function's address on every call.
HostCallback QK_CDECL testHostCallback() {
    return &hostEntry;
}

// The call goes through the export's own pointer type, so its cdecl annotation decides who pops
// the arguments.
std::int32_t QK_CDECL callGetModuleProperties(GetModulePropertiesFunction function,
                                              std::int32_t index, ModuleDescription* description) {
    return function(index, description);
}

void* QK_CDECL callMakeModule(MakeModuleFunction function, std::int32_t index,
                              std::int32_t instanceType, HostCallback callback,
                              HostValue hostValue) {
    return function(index, instanceType, callback, hostValue);
}

ResultWord QK_CDECL callDspDispatcher(DspInstanceRecord* record, std::int32_t opcode,
                                      std::int32_t index, std::int32_t value, void* pointer,
                                      float floatValue) {
    // The dispatcher entry is handed the record itself.
    return record->dispatcherEntry(record, opcode, index, value, pointer, floatValue);
}

void QK_CDECL callDspEvent(DspInstanceRecord* record, DspEvent* event) {
    // The event and process entries get record->object, not the record, as a host passes them.
    record->eventEntry(record->object, event);
}

void QK_CDECL callDspProcess(DspInstanceRecord* record) {
    record->processEntry(record->object);
}

ResultWord QK_CDECL callGuiDispatcher(GuiInstanceRecord* record, std::int32_t opcode,
                                      std::int32_t index, std::int32_t value, void* pointer,
                                      float floatValue) {
    // Same shape as the DSP dispatcher call, through the GUI record's own entry type.
    return record->dispatcherEntry(record, opcode, index, value, pointer, floatValue);
}
