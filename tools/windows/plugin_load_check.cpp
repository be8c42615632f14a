// plugin_load_check: loads a plug-in DLL the way a Windows host does and
// checks that its two entry points are found both by name and by the
// ordinals hosts use (getModuleProperties is 1, makeModule is 2).
//
//   plugin_load_check.exe PLUGIN.dll
//
// Prints one line per lookup and then "OK" and exits 0 when every lookup
// succeeds and the name and ordinal of each entry point give the same
// address; otherwise says which lookup failed and exits 1. Exits 2 on a
// wrong command line.
//
// Built by tools/windows/check-guest.sh with i686-w64-mingw32-g++ and run
// under Wine in the emulated guest (tools/windows/guest.sh).

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

struct EntryPoint {
    const char* name;
    WORD ordinal;
};

const EntryPoint kEntryPoints[] = {
    {"getModuleProperties", 1},
    {"makeModule", 2},
};

// Looks an entry point up by name and by ordinal and reports both; true when
// both are found and agree.
bool checkEntryPoint(HMODULE module, const EntryPoint& entry) {
    FARPROC byName = GetProcAddress(module, entry.name);
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(entry.ordinal));
    std::printf("%s by name: %s\n", entry.name, byName ? "found" : "missing");
    std::printf("%s by ordinal %u: %s\n", entry.name, static_cast<unsigned>(entry.ordinal),
                byOrdinal ? "found" : "missing");
    if (!byName || !byOrdinal) return false;
    if (byName != byOrdinal) {
        std::printf("%s: ordinal %u is a different function (%p, not %p)\n", entry.name,
                    static_cast<unsigned>(entry.ordinal), reinterpret_cast<void*>(byOrdinal),
                    reinterpret_cast<void*>(byName));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Plain "\n" line ends: the callers compare output on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 2) {
        std::printf("usage: plugin_load_check.exe PLUGIN.dll\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    if (!module) {
        std::printf("cannot load %s: error %lu\n", argv[1],
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    bool allFound = true;
    for (const EntryPoint& entry : kEntryPoints) {
        allFound = checkEntryPoint(module, entry) && allFound;
    }
    FreeLibrary(module);
    if (!allFound) {
        std::printf("FAILED\n");
        return 1;
    }
    std::printf("OK\n");
    return 0;
}
