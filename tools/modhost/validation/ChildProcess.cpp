/*
 * Starts a forked child that runs a given function with the write end of a pipe, then lets the
 * parent read that pipe and wait for or kill the child under a steady-clock deadline. start leaves
 * the parent only the read end; read drains it until end of file, wait reaps the child, and kill
 * sends SIGKILL and reaps it. reaped_ keeps the destructor from killing a child that was already
 * waited for.
 */
#include "validation/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long poll may wait before the deadline; -1: no deadline.
int pollTimeout(ChildProcess::Clock::time_point deadline) {
    if (deadline == ChildProcess::Clock::time_point::max()) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - ChildProcess::Clock::now());
    // A deadline already passed gives 0, which read takes as timed out; 1.5 ms left truncates to
    // 1.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::function<void(int reportFd)>& work,
                                                  std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = std::string("cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    // Flushing before fork keeps buffered output from being written twice, once by each process.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        work(fds[1]);
        // _exit skips exit handlers and stdio flushing, so the child runs none of this process's
        // cleanup.
        _exit(0);
    }
    // The parent closes its write end so that read sees end of file once the child closes its end
    // or exits.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        why = std::string("cannot start a process: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, fds[0]));
}

ChildProcess::~ChildProcess() {
    if (!reaped_) kill();
    close(output_);
}

bool ChildProcess::read(std::string& text, Clock::time_point deadline) {
    for (;;) {
        const int timeout = pollTimeout(deadline);
        if (timeout == 0) return false;
        pollfd watched{output_, POLLIN, 0};
        const int ready = poll(&watched, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t count = ::read(output_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // Zero bytes means the child closed its end, so read reports success; a read error other
        // than EINTR ends it the same way.
        if (count <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

bool ChildProcess::wait(int& status, Clock::time_point deadline) {
    constexpr auto kPollInterval = std::chrono::milliseconds(2);
    for (;;) {
        const bool blocking = deadline == Clock::time_point::max();
        const pid_t ended = waitpid(pid_, &status, blocking ? 0 : WNOHANG);
        if (ended == pid_) {
            reaped_ = true;
            return true;
        }
        if (ended < 0 && errno != EINTR) return false;
        // Without a deadline waitpid blocks; with one it is polled every 2 ms until the child ends
        // or time runs out.
        if (!blocking && Clock::now() >= deadline) return false;
        if (!blocking) {
            usleep(static_cast<useconds_t>(std::chrono::microseconds(kPollInterval).count()));
        }
    }
}

int ChildProcess::kill() {
    int status = 0;
    if (reaped_) return status;
    ::kill(pid_, SIGKILL);
    // Retries waitpid only while a signal interrupts it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
}

std::string signalText(int signal) {
    return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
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
