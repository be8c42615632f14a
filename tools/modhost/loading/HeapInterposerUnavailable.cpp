// The sanitized builds: the sanitizer defines malloc and its kin, so modhost
// defines none and counts nothing; the memory checks say why they skip.
#include "loading/InterposedHeap.h"

namespace interposed_heap {

bool available() {
    return false;
}
void watch(bool) {}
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

int& pluginCodeDepth() {
    thread_local int depth = 0;
    return depth;
}

}  // namespace interposed_heap
