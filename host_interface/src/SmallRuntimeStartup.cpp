// The start-up of a Windows plug-in built with the small runtime
// (qk_add_plugin(... RUNTIME NO_EXCEPTIONS)), linked without mingw's start
// files. mingw's DLL start-up brings thread-local storage, runtime
// pseudo-relocations, its own atexit table and their imports (critical
// sections, VirtualProtect, TlsGetValue, _initterm, ...); a plug-in needs
// only what this file does:
//
// - the entry point, DllMainCRTStartup (ld's default entry of a DLL), which
//   runs the static constructors at process attach and, at process detach,
//   the destructors registered while the DLL was loaded, each time around
//   DllMain, which keeps its contract;
// - atexit and __cxa_atexit, which gcc's code calls to register a static
//   object's destructor: here a list that belongs to the DLL and is run, last
//   registered first, when the DLL is unloaded.
//
// What this start-up does not do, the build refuses (the PE check of a
// small-runtime DLL, tools/check_plugin_pe.py --small-runtime): a TLS
// directory or TLS callbacks, .CRT initializer sections, data imports that
// need runtime pseudo-relocations, and imports that lean on mingw's start-up:
// msvcrt's data (its standard streams, locale tables, program arguments),
// its start-up and exit functions (_initterm, _onexit, msvcrt's own atexit,
// ...), the thread-local slots of thread_local, and any DLL but msvcrt.dll
// and kernel32.dll. Their other functions need no start-up, and may be
// imported. Function-local statics are compiled without guards
// (-fno-threadsafe-statics), so none of the library's guard code comes in.
#include <cstdlib>

#include <windows.h>

using Routine = void (*)();
using ObjectRoutine = void (*)(void*);

// The linker's lists of static constructors and of destructors that are
// not registered at run time (__attribute__((destructor))): a -1 word, the
// routines, then a null word. gcc places a unit's constructors so that they
// are called from the last to the first; the destructors from the first on.
extern "C" Routine __CTOR_LIST__[];
extern "C" Routine __DTOR_LIST__[];

namespace {

// One registered destructor: a plain routine (atexit) or one that takes its
// object (__cxa_atexit).
struct ExitEntry {
    ExitEntry* next;
    Routine plain;
    ObjectRoutine withObject;
    void* object;
};

ExitEntry* exitEntries = nullptr;

// The notifications of the entry point that the start-up acts on
// (DLL_PROCESS_DETACH and DLL_PROCESS_ATTACH).
constexpr DWORD kProcessDetach = 0;
constexpr DWORD kProcessAttach = 1;

int registerAtExit(Routine plain, ObjectRoutine withObject, void* object) {
    auto* entry = static_cast<ExitEntry*>(std::malloc(sizeof(ExitEntry)));
    if (entry == nullptr) return -1;
    *entry = ExitEntry{exitEntries, plain, withObject, object};
    exitEntries = entry;
    return 0;
}

void runConstructors() {
    int count = 0;
    while (__CTOR_LIST__[count + 1] != nullptr) ++count;
    for (int i = count; i >= 1; --i) __CTOR_LIST__[i]();
}

void runDestructors() {
    while (exitEntries != nullptr) {
        ExitEntry* entry = exitEntries;
        exitEntries = entry->next;
        if (entry->plain != nullptr) {
            entry->plain();
        } else {
            entry->withObject(entry->object);
        }
        std::free(entry);
    }
    for (int i = 1; __DTOR_LIST__[i] != nullptr; ++i) __DTOR_LIST__[i]();
}

}  // namespace

extern "C" {

// The DLL's handle for __cxa_atexit; one DLL, one list.
void* __dso_handle = &__dso_handle;

int atexit(Routine routine) {
    return registerAtExit(routine, nullptr, nullptr);
}

int __cxa_atexit(ObjectRoutine routine, void* object, void* /*dso*/) {
    return registerAtExit(nullptr, routine, object);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

// Constructors before DllMain sees the attach, destructors after it has
// seen the detach, as mingw's start-up orders them.
BOOL WINAPI DllMainCRTStartup(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == kProcessAttach) runConstructors();
    const BOOL answer = DllMain(module, reason, reserved);
    if (reason == kProcessDetach) runDestructors();
    return answer;
}

}  // extern "C"
