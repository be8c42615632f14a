#pragma once

namespace pe {

// Where a DLL's debug messages (KERNEL32's OutputDebugStringA) go: to the
// handler the host set, as a debugger would receive them; without one they
// go nowhere, as on Windows with no debugger attached. One handler for the
// process; set it before running DLL code. Thread: the handler runs on the
// DLL's calling thread.
using DebugOutputHandler = void (*)(const char* message);
void setDebugOutputHandler(DebugOutputHandler handler);

}  // namespace pe
