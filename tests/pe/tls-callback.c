/* A TLS directory with a callback, which Windows calls before the entry
   point at every attach and detach. */
#include <windows.h>

static DWORD tlsIndex;
static char tlsData[4];
static int notices;

static void NTAPI onNotice(PVOID module, DWORD reason, PVOID reserved) {
    (void)module;
    (void)reserved;
    notices += (int)reason;
}

static const PIMAGE_TLS_CALLBACK callbacks[] = {onNotice, 0};
__attribute__((used))
const IMAGE_TLS_DIRECTORY32 _tls_used = {(DWORD)(DWORD_PTR)tlsData,
                                         (DWORD)(DWORD_PTR)(tlsData + sizeof tlsData),
                                         (DWORD)(DWORD_PTR)&tlsIndex,
                                         (DWORD)(DWORD_PTR)callbacks,
                                         0,
                                         0};
