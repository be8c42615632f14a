/* msvcrt's own exit registration, which runs the routine at process exit,
   after the DLL may have been unloaded. */
#include <stdlib.h>

static int atExit(void) {
    return 0;
}

void registerAtExit(void) {
    _onexit(atExit);
}
