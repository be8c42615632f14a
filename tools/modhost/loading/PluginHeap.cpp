/*
 * Routes the memory checks to the counter that sees the plug-in's allocations. That is the loader
 * heap for a plug-in that allocates through the loader, and otherwise modhost's interposed
 * allocator where the build defines one. The choice is fixed at construction, and every query
 * follows it. PluginCodeRunning and HostCodeRunning set the per-thread depth that decides whether
 * the interposed allocator counts.
 */
#include "loading/PluginHeap.h"

#include "loading/InterposedHeap.h"
#include "loading/WindowsDllPlugin.h"

PluginHeap::PluginHeap(const Plugin& plugin) : loaderHeap_(plugin.allocatesThroughLoader()) {
    if (loaderHeap_) {
        loader_heap::reset();
    } else if (interposed_heap::available()) {
        interposed_heap::watch(true);
    } else {
        unavailable_ =
            "this build's sanitizer owns the allocator, so modhost cannot count or fail the "
            "plug-in's allocations; the plain builds run this check";
    }
}

PluginHeap::~PluginHeap() {
    if (loaderHeap_) {
        loader_heap::reset();
    } else {
        interposed_heap::watch(false);
    }
}

std::int64_t PluginHeap::bytesInUse() const {
    return loaderHeap_ ? loader_heap::bytesInUse() : interposed_heap::bytesInUse();
}

std::uint64_t PluginHeap::allocations() const {
    return loaderHeap_ ? loader_heap::allocations() : interposed_heap::allocations();
}

void PluginHeap::failAllocation(std::uint64_t k) {
    if (loaderHeap_) {
        loader_heap::failAllocation(k);
    } else {
        interposed_heap::failAllocation(k);
    }
}

bool PluginHeap::failed() const {
    return loaderHeap_ ? loader_heap::failed() : interposed_heap::failed();
}

PluginCodeRunning::PluginCodeRunning() {
    ++interposed_heap::pluginCodeDepth();
}

PluginCodeRunning::~PluginCodeRunning() {
    --interposed_heap::pluginCodeDepth();
}

// Saves the depth and sets it to 0, so the host's allocations go uncounted; the destructor
// restores the saved depth, so nested plug-in calls return to where they were.
HostCodeRunning::HostCodeRunning() : pluginDepth_(interposed_heap::pluginCodeDepth()) {
    interposed_heap::pluginCodeDepth() = 0;
}

HostCodeRunning::~HostCodeRunning() {
    interposed_heap::pluginCodeDepth() = pluginDepth_;
}
