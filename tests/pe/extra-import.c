/* A function of a system DLL beyond the small runtime's three imports. */
#include <windows.h>

void pause(void) {
    Sleep(1);
}
