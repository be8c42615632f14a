#pragma once

#include <windows.h>

// modhost.exe: a DLL's heap, counted through its own import table. The
// DLL's entries for msvcrt.dll's malloc, calloc, realloc and free are
// pointed at counting functions of modhost.exe's, which forward to the same
// functions of msvcrt.dll, so that the blocks stay msvcrt's and the counts
// are what PluginHeap reads (loader_heap in WindowsDllPlugin.h). Allocations
// made by msvcrt.dll on the DLL's behalf (strdup, a stream's buffer) are
// not seen; nor is a heap the DLL keeps itself.

// Points the loaded module's imports of the four functions at the counting
// ones; the number of entries it pointed.
int countHeapThroughImports(HMODULE module);
