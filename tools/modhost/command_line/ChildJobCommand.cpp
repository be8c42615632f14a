// modhost.exe child-job KIND PLUGIN: the child process of a check
// (ChildProcessWindows.cpp). It reads the job's input from standard input,
// loads the plug-in afresh and runs the job, whose report goes to what was
// standard output; what the plug-in prints goes to standard error. Not a
// command for users: the usage does not list it.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "command_line/Commands.h"
#include "loading/Plugin.h"
#include "text/BadInput.h"
#include "validation/ChildProcess.h"
#include "validation/FreshRuns.h"

namespace {

// A crash of the plug-in ends the child at once with the exception's code
// as its exit code, which the parent reads as CRASHED; nothing of the
// child's runs after it (no exit handler, no DLL's detach).
LONG WINAPI endWithExceptionCode(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

int childJobCommand(std::span<const std::string> words) {
    if (words.size() != 2) throw BadInput("child-job takes a job's kind and a plug-in");
    SetUnhandledExceptionFilter(endWithExceptionCode);
    _setmode(_fileno(stdin), _O_BINARY);
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    // The report keeps standard output's pipe; the plug-in's own output goes to standard error.
    std::fflush(stdout);
    const int reportFd = _dup(_fileno(stdout));
    _dup2(_fileno(stderr), _fileno(stdout));
    _setmode(reportFd, _O_BINARY);
    if (words[0] == kFreshBatchKind) {
        // Each run of the batch loads the DLL itself, afresh.
        runFreshBatch(words[1], input, reportFd);
    } else {
        const std::unique_ptr<Plugin> plugin = loadPlugin(words[1]);
        runChildJob(words[0], *plugin, input, reportFd);
    }
    _close(reportFd);
    // As a forked child ends on Linux: no exit handlers, and the plug-in is not unloaded.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

std::string childJobHelp() {
    return "modhost child-job KIND PLUGIN: runs one of validate's checks for its parent\n";
}

}  // namespace

const Command kChildJobCommand = {"child-job",
                                  childJobCommand,
                                  childJobHelp,
                                  false,
                                  "modhost child-job KIND PLUGIN",
                                  "runs one job of validate's in a process of its own"};
