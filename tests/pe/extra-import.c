/* A function of a DLL other than msvcrt.dll and kernel32.dll, which the
   small runtime does not import from. */
#include <windows.h>

void beep(void) {
    MessageBeep(MB_OK);
}
