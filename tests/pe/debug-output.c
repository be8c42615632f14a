/* What a plug-in built with exceptions has beyond the stand-in's exports:
   the layer's report of a stopped exception, through OutputDebugStringA and
   no other function of the exception runtime. */
#include <windows.h>

void reportStoppedException(const char* what) { OutputDebugStringA(what); }
