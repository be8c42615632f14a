/* Data of msvcrt.dll (its standard streams), imported with dllimport: no
   pseudo-relocation, but the C runtime's state all the same. */
extern __declspec(dllimport) char _iob[];

void* standardStreams(void) {
    return _iob;
}
