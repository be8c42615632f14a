// Windows: a crash of the plug-in arrives as a structured exception that
// nothing handles; the filter reports it by its exception code.
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "command_line/PlatformProcess.h"
#include "session/CrashTrail.h"
#include "text/HexText.h"

namespace {

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    std::fflush(stdout);
    crashTrail::writeOnCrash();
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    const std::string line = "modhost: the plug-in crashed (exception " +
                             hexText(static_cast<std::uint32_t>(code)) + ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    ExitProcess(1);
}

}  // namespace

void readyStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

void reportPluginCrashes() {
    SetUnhandledExceptionFilter(reportCrash);
}

void reportInProcessCrashes() {
    reportPluginCrashes();
}
