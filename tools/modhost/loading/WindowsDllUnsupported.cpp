// Builds without the PE loader (it runs DLL code in a 32-bit x86 process):
// a Windows DLL is a file this modhost cannot load.
#include "loading/PluginFile.h"
#include "loading/WindowsDllPlugin.h"
#include "text/BadInput.h"

bool loadsWindowsDlls() {
    return false;
}

std::unique_ptr<Plugin> loadWindowsDll(const std::string& path) {
    throw BadInput(path + ": " + describeUnloadable(PluginFileKind::WindowsImage));
}

namespace loader_heap {
void reset() {}
std::int64_t bytesInUse() {
    return 0;
}
std::uint64_t allocations() {
    return 0;
}
void failAllocation(std::uint64_t) {}
bool failed() {
    return false;
}
}  // namespace loader_heap
