/* A TLS directory of the image's own, as mingw's start files make one: ld
   points the image's TLS entry at _tls_used. */
#include <windows.h>

static DWORD tlsIndex;
static char tlsData[4];
__attribute__((used))
const IMAGE_TLS_DIRECTORY32 _tls_used = {(DWORD)(DWORD_PTR)tlsData,
                                         (DWORD)(DWORD_PTR)(tlsData + sizeof tlsData),
                                         (DWORD)(DWORD_PTR)&tlsIndex,
                                         0,
                                         0,
                                         0};
