#pragma once

#include <cstdint>

// The counters behind modhost's own allocation functions (HeapInterposer.cpp),
// which a shared-object plug-in's allocations reach; PluginHeap is their
// only user. In the sanitized builds (HeapInterposerUnavailable.cpp) the
// sanitizer owns malloc: nothing is counted and available() is false.
namespace interposed_heap {

// Whether this build defines the allocation functions.
bool available();

// Counting on (a check watches) or off (the figures start again from zero).
void watch(bool on);
std::int64_t bytesInUse();
std::uint64_t allocations();
void failAllocation(std::uint64_t k);  // as PluginHeap::failAllocation
bool failed();

// How deep the calling thread is in plug-in code; 0: in host code. Only
// allocations at a depth above 0 are counted.
int& pluginCodeDepth();

}  // namespace interposed_heap
