// A test plug-in that exports getModuleProperties but not makeModule.
#include <qk/binary/PluginExports.h>

#include "TestModule.h"

using namespace qk;

extern "C" [[gnu::visibility("default")]] std::int32_t QK_CDECL
getModuleProperties(std::int32_t index, ModuleDescription* description) {
    return describeTestModule(index, description);
}
