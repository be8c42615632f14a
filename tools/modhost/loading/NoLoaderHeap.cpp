// Builds that load DLLs without our PE loader, or none at all: no loader heap
// to count, so a DLL's allocations are not counted (see PluginHeap).
#include "loading/WindowsDllPlugin.h"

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
