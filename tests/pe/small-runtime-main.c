/* The library entry that the small runtime's start-up calls, for the
   fixtures built like a small-runtime DLL: every notification succeeds. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
