/* Data of a DLL (msvcrt's _iob) used without dllimport: ld imports it by
   itself, and its address in the code is patched at load time through a
   runtime pseudo-relocation, which ld lists for the relocator it names. A
   small-runtime link has no relocator, and stops; this one brings an empty
   one, so that the list is written and the check sees it. */
extern int _iob;

void _pei386_runtime_relocator(void) {}

int* afterIob(void) {
    return &_iob + 1;
}
