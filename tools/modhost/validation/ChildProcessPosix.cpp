// Linux: a child is forked from this process and runs its job on the
// plug-in as it stands; a signal that ends it is its crash.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "validation/ChildProcess.h"

struct ChildProcess::Platform {
    pid_t pid;
    int output;
    bool reaped = false;
};

namespace {

// The exit code of a child whose job could not run (its input unreadable).
constexpr int kJobStopped = 125;

// How long poll may wait before the deadline; -1: no deadline.
int pollTimeout(ChildProcess::Clock::time_point deadline) {
    if (deadline == ChildProcess::Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - ChildProcess::Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// The child's side: the job, then _exit, so that no exit handler of this
// process's (nor a plug-in's, which could hang) runs a second time.
[[noreturn]] void runInChild(const Plugin& plugin, const ChildJob& job, int reportFd) {
    // Ends with this process (killed at its timeout, or interrupted).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // A crash is reported by its signal; it leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
        runChildJob(job.kind, plugin, job.input, reportFd);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "modhost: a check's process stopped: %s\n", error.what());
        _exit(kJobStopped);
    }
    _exit(0);
}

std::string signalText(int signal) {
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

ChildEnd endOf(int status) {
    ChildEnd end;
    if (WIFSIGNALED(status)) {
        end.crashed = true;
        end.crash = signalText(WTERMSIG(status));
    } else if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
    }
    return end;
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const Plugin& plugin, const ChildJob& job,
                                                  std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runInChild(plugin, job, fds[1]);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        why = std::string("cannot start a process: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(
        new ChildProcess(std::make_unique<Platform>(Platform{pid, fds[0]})));
}

ChildProcess::~ChildProcess() {
    if (!platform_->reaped) kill();
    close(platform_->output);
}

bool ChildProcess::read(std::string& text, Clock::time_point deadline) {
    for (;;) {
        const int timeout = pollTimeout(deadline);
        if (timeout == 0) return false;
        pollfd watched{platform_->output, POLLIN, 0};
        const int ready = poll(&watched, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t count = ::read(platform_->output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool ChildProcess::wait(ChildEnd& end, Clock::time_point deadline) {
    constexpr auto kPollInterval = std::chrono::milliseconds(2);
    for (;;) {
        const bool blocking = deadline == Clock::time_point::max();
        int status = 0;
        const pid_t ended = waitpid(platform_->pid, &status, blocking ? 0 : WNOHANG);
        if (ended == platform_->pid) {
            platform_->reaped = true;
            end = endOf(status);
            return true;
        }
        if (ended < 0 && errno != EINTR) return false;
        if (!blocking && Clock::now() >= deadline) return false;
        if (!blocking) {
            usleep(static_cast<useconds_t>(std::chrono::microseconds(kPollInterval).count()));
        }
    }
}

void ChildProcess::kill() {
    if (platform_->reaped) return;
    ::kill(platform_->pid, SIGKILL);
    int status = 0;
    while (waitpid(platform_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    platform_->reaped = true;
}

void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}
