#pragma once

#include <cstdint>
#include <string>

#include "loading/Plugin.h"

// What a plug-in takes from the heap, as the memory checks see it.
//
// A shared object's allocations reach modhost's own malloc, calloc, realloc,
// free and the aligned forms (modhost defines them, forwarding to the C
// library's, and operator new and delete come down to them); they are
// counted only on a thread that runs plug-in code (PluginCodeRunning), and
// not while the plug-in calls back into the host (HostCodeRunning), so that
// modhost's own allocations stay out of the figures. A Windows DLL allocates
// through the loader's msvcrt functions, or in modhost.exe through the
// counting functions its imports are pointed at, which count everything the
// DLL's code takes. Sizes are the heap's block sizes (malloc_usable_size).
//
// In the sanitized builds the sanitizer owns malloc and modhost defines no
// allocation functions: the heap cannot be watched there.
class PluginHeap {
public:
    explicit PluginHeap(const Plugin& plugin);
    ~PluginHeap();  // disarms any failure and stops counting
    PluginHeap(const PluginHeap&) = delete;
    PluginHeap& operator=(const PluginHeap&) = delete;

    // Empty when this build watches the plug-in's heap; else the reason it cannot.
    const std::string& unavailable() const { return unavailable_; }

    // Bytes the plug-in holds: its blocks taken and not given back since the watch began.
    std::int64_t bytesInUse() const;
    // Allocations the plug-in asked for since the watch began, the failed ones included.
    std::uint64_t allocations() const;

    // The k-th allocation from now on (k >= 1) fails, answering null as an
    // exhausted heap does (operator new then throws std::bad_alloc, its
    // nothrow form answers null); 0 disarms.
    void failAllocation(std::uint64_t k);
    // Whether the armed allocation was asked for, and so failed.
    bool failed() const;

private:
    bool loaderHeap_;
    std::string unavailable_;
};

// While one exists, the thread runs plug-in code: HostSession holds one
// around every call into the plug-in. Nestable.
class PluginCodeRunning {
public:
    PluginCodeRunning();
    ~PluginCodeRunning();
    PluginCodeRunning(const PluginCodeRunning&) = delete;
    PluginCodeRunning& operator=(const PluginCodeRunning&) = delete;
};

// While one exists, the thread runs host code again, called back by the
// plug-in: its allocations are modhost's own. Nestable.
class HostCodeRunning {
public:
    HostCodeRunning();
    ~HostCodeRunning();
    HostCodeRunning(const HostCodeRunning&) = delete;
    HostCodeRunning& operator=(const HostCodeRunning&) = delete;

private:
    int pluginDepth_;
};
