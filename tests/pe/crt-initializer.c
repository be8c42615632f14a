/* An initializer in a .CRT section, which mingw's start-up runs and the
   small runtime's does not. */
static int initialized;

static void initialize(void) {
    initialized = 1;
}

__attribute__((section(".CRT$XCU"), used)) static void (*const initializer)(void) = initialize;
