#pragma once

#include <string_view>

// What a crash of the plug-in must not lose: the traced lines of the step it
// interrupted, which the report prints only once the step has ended. They are
// kept in a fixed buffer as they happen, and the crash handler writes them
// out with write(2), the only output a signal handler may use.
namespace crashTrail {

// Starts the trail of a step, with a line naming it.
void begin(std::string_view stepLabel);
// Adds a traced line; lines past the buffer's room are dropped.
void add(std::string_view line);
// The step ended: nothing to write on a crash.
void clear();
// Writes the trail to standard output. Async-signal-safe.
void writeOnCrash();

}  // namespace crashTrail
