// The two exports of a test plug-in.
#include <qk/binary/PluginExports.h>

#include "TestModule.h"

using namespace qk;

// Fills the description of the module at index with the answer describeTestModule gives for it,
// whatever the plug-in's fault.
extern "C" [[gnu::visibility("default")]] std::int32_t QK_CDECL
getModuleProperties(std::int32_t index, ModuleDescription* description) {
    return describeTestModule(index, description);
}

extern "C" [[gnu::visibility("default")]] void* QK_CDECL makeModule(std::int32_t index,
                                                                    std::int32_t type,
                                                                    HostCallback callback,
                                                                    HostValue hostValue) {
    // Each plug-in passes its own kTestFault, so the same source builds one module for each fault.
    return makeTestModule(kTestFault, index, type, callback, hostValue);
}
