#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

// A child process forked from this one, reporting to it through a pipe. The
// validator runs each check in one, and checks run an instance alone in
// one, so that what the plug-in does there (crash, hang, change a static)
// stays there.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Forks a child that runs `work` with the pipe's writing end, then ends
    // with _exit(0): no exit handlers or buffered output of this process's
    // (standard output and error are flushed before the fork). Null, with
    // `why`, when there is no child.
    static std::unique_ptr<ChildProcess> start(const std::function<void(int reportFd)>& work,
                                               std::string& why);

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills and reaps a child that has not been waited for; closes the pipe.
    ~ChildProcess();

    // Appends what the child writes to `text` until it closes its end;
    // false when the deadline came first.
    bool read(std::string& text, Clock::time_point deadline = Clock::time_point::max());
    // Waits for the child's end, at most until the deadline; false when it has not ended.
    bool wait(int& status, Clock::time_point deadline = Clock::time_point::max());
    // Ends the child at once and reaps it; its wait status.
    int kill();

private:
    ChildProcess(pid_t pid, int output) : pid_(pid), output_(output) {}

    pid_t pid_;
    int output_;
    bool reaped_ = false;
};

// How a child that a signal ended ended: "signal 6 (Aborted)".
std::string signalText(int signal);

// Writes all of `text` to `fd`, as far as the reader takes it.
void writeAll(int fd, const std::string& text);
