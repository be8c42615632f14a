// Linux: a crash of the plug-in arrives as a signal. Only async-signal-safe
// calls in the handler.
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "command_line/PlatformProcess.h"
#include "session/CrashTrail.h"

namespace {

// Runs as a signal handler. It writes the crash trail, then the message in three raw write calls,
// because stdio is not async-signal-safe.
void reportCrash(int number) {
    crashTrail::writeOnCrash();
    constexpr char kMessage[] = "modhost: the plug-in crashed (";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    // Only the four signals installed below arrive here, so the last branch means SIGFPE.
    const char* name = number == SIGSEGV  ? "SIGSEGV"
                       : number == SIGBUS ? "SIGBUS"
                       : number == SIGILL ? "SIGILL"
                                          : "SIGFPE";
    ignored = write(STDERR_FILENO, name, std::strlen(name));
    ignored = write(STDERR_FILENO, ")\n", 2);
    // _exit skips atexit handlers and stdio flushing, neither of which is safe inside a handler.
    _exit(1);
}

}  // namespace

void readyStandardStreams() {}

void reportInProcessCrashes() {}

void reportPluginCrashes() {
    for (const int number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) std::signal(number, reportCrash);
}
