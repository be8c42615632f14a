#pragma once

// What differs between the platforms in how modhost's process meets its
// output and a plug-in's crash (PlatformProcessPosix.cpp on Linux,
// PlatformProcessWindows.cpp for modhost.exe).

// Readies standard output and error before anything is written: on Windows
// they are put in binary mode, so that a line ends in "\n" as on Linux and
// the same expected output serves both, and the system shows no dialog of
// its own for a crash or a missing file.
void readyStandardStreams();

// From here on, a crash of the plug-in in this process writes the traced
// lines of the step it interrupted (CrashTrail.h), then one line naming the
// crash on standard error, and ends the process with exit code 1.
void reportPluginCrashes();

// validate --in-process: a crash of the plug-in is modhost's own. On Linux
// the signal ends the process, where a debugger sees it and the shell sees
// a failure; on Windows it is reported as reportPluginCrashes does, since
// the system's own handler may end the process with exit code 0 (Wine's
// debugger does).
void reportInProcessCrashes();
