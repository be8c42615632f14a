#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "loading/Plugin.h"

// What a child process is asked to do: the job function registered under
// `kind` (ChildJobRegistration), given `input`. The validator runs each
// check as one, and checks run an instance alone as one, so that what the
// plug-in does there (crash, hang, change a static) stays there.
struct ChildJob {
    std::string kind;   // the registered job function that runs it
    std::string input;  // what that function reads, written by its caller (FieldText.h)
};

// A job function: runs in the child with the plug-in loaded, and writes its
// report with writeAll(reportFd, ...). What the plug-in prints on standard
// output goes to standard error there, keeping the report clean.
using ChildJobFunction = void (*)(const Plugin& plugin, const std::string& input, int reportFd);

// Makes a job function known to child processes under `kind`, from a
// declaration at namespace scope in the function's own file.
class ChildJobRegistration {
public:
    ChildJobRegistration(const char* kind, ChildJobFunction function);
};

// Runs the job registered under `kind` here, in the child; throws
// std::runtime_error for a kind nothing registered.
void runChildJob(const std::string& kind, const Plugin& plugin, const std::string& input,
                 int reportFd);

// How a child process ended.
struct ChildEnd {
    bool crashed = false;  // a signal, or an exception nothing handled, ended it
    int exitCode = 0;      // its exit code, when it exited
    std::string
        crash;  // "signal 11 (Segmentation fault)", "exception 0xC0000005 (access violation)"
};

// A child process running one job, reporting to this process through a
// pipe. On Linux it is forked from this process, so it shares the plug-in
// in the library state of the moment; modhost.exe starts itself again
// (`modhost.exe child-job KIND PLUGIN`, the input on its standard input),
// and the child loads the plug-in afresh. Either way no state the child
// changes comes back, and a child that outlives this process is ended.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the child; null, with `why`, when there is none.
    static std::unique_ptr<ChildProcess> start(const Plugin& plugin, const ChildJob& job,
                                               std::string& why);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends a child that has not been waited for; closes the pipe.
    ~ChildProcess();

    // Appends what the child writes to `text` until it closes its end;
    // false when the deadline came first.
    bool read(std::string& text, Clock::time_point deadline = Clock::time_point::max());
    // Waits for the child's end, at most until the deadline; false when it has not ended.
    bool wait(ChildEnd& end, Clock::time_point deadline = Clock::time_point::max());
    // Ends the child at once and waits for it.
    void kill();

    struct Platform;  // the process and pipe as the platform knows them

private:
    explicit ChildProcess(std::unique_ptr<Platform> platform);

    std::unique_ptr<Platform> platform_;
};

// Writes all of `text` to `fd`, as far as the reader takes it.
void writeAll(int fd, const std::string& text);
