/* Thread-local data: mingw's gcc keeps it through libgcc's emulated TLS,
   which takes a thread-local slot and locks. */
_Thread_local int counter;

int bump(void) {
    return ++counter;
}
