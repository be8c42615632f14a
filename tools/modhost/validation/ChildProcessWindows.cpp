// modhost.exe: a child is modhost.exe started again to run one job
// (`modhost.exe child-job KIND PLUGIN`), with the job's input on its
// standard input and its report on its standard output. An exception that
// nothing in the child handles ends it with the exception's code as its
// exit code (ChildJobCommand.cpp), which is how its crash is told here.
#include <cstdint>
#include <string>

#include <io.h>
#include <windows.h>

#include "text/HexText.h"
#include "validation/ChildProcess.h"

struct ChildProcess::Platform {
    HANDLE process = nullptr;
    HANDLE output = nullptr;
    // Ends the child when this process ends, however it ends.
    HANDLE job = nullptr;
    bool ended = false;
};

namespace {

// Exit codes from this value up are exception codes (their severity bits
// say error or warning): no program exits with one of its own accord.
constexpr DWORD kFirstExceptionCode = 0x80000000u;

// The names of the exceptions a plug-in most likely dies of.
const char* exceptionName(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
            return "access violation";
        case EXCEPTION_STACK_OVERFLOW:
            return "stack overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION:
            return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION:
            return "privileged instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return "integer division by zero";
        case EXCEPTION_INT_OVERFLOW:
            return "integer overflow";
        case EXCEPTION_BREAKPOINT:
            return "breakpoint";
        case EXCEPTION_DATATYPE_MISALIGNMENT:
            return "misaligned data";
        case EXCEPTION_IN_PAGE_ERROR:
            return "page error";
        case EXCEPTION_NONCONTINUABLE_EXCEPTION:
            return "noncontinuable exception";
        default:
            return nullptr;
    }
}

std::string exceptionText(DWORD code) {
    const char* name = exceptionName(code);
    return "exception " + hexText(static_cast<std::uint32_t>(code)) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
}

// One word of a command line, quoted as Windows' own parser reads it back.
std::string quotedArgument(const std::string& word) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string thisProgram() {
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, length);
}

std::string lastError(const char* doing) {
    return std::string("cannot ") + doing + " (error " + std::to_string(GetLastError()) + ")";
}

// A job object that kills its processes when its last handle closes: this
// process's, at its end.
HANDLE killOnCloseJob() {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

void writeInput(HANDLE input, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        DWORD count = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 65536));
        if (!WriteFile(input, text.data() + written, chunk, &count, nullptr) || count == 0) return;
        written += count;
    }
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Platform> platform) : platform_(std::move(platform)) {}

std::unique_ptr<ChildProcess> ChildProcess::start(const Plugin& plugin, const ChildJob& job,
                                                  std::string& why) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reportRead = nullptr;
    HANDLE reportWrite = nullptr;
    HANDLE inputRead = nullptr;
    HANDLE inputWrite = nullptr;
    if (!CreatePipe(&reportRead, &reportWrite, &inherited, 0)) {
        why = lastError("create a pipe");
        return nullptr;
    }
    if (!CreatePipe(&inputRead, &inputWrite, &inherited, 0)) {
        why = lastError("create a pipe");
        CloseHandle(reportRead);
        CloseHandle(reportWrite);
        return nullptr;
    }
    // This process's ends stay here.
    SetHandleInformation(reportRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead;
    startup.hStdOutput = reportWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::string commandLine = quotedArgument(thisProgram()) + " child-job " +
                              quotedArgument(job.kind) + " " + quotedArgument(plugin.path());
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    if (!started) why = lastError("start a process");
    CloseHandle(reportWrite);
    CloseHandle(inputRead);
    if (!started) {
        CloseHandle(reportRead);
        CloseHandle(inputWrite);
        return nullptr;
    }
    auto platform = std::make_unique<Platform>();
    platform->process = process.hProcess;
    platform->output = reportRead;
    platform->job = killOnCloseJob();
    if (platform->job != nullptr) AssignProcessToJobObject(platform->job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    writeInput(inputWrite, job.input);
    CloseHandle(inputWrite);
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(platform)));
}

ChildProcess::~ChildProcess() {
    if (!platform_->ended) kill();
    CloseHandle(platform_->output);
    CloseHandle(platform_->process);
    if (platform_->job != nullptr) CloseHandle(platform_->job);
}

bool ChildProcess::read(std::string& text, Clock::time_point deadline) {
    constexpr DWORD kPollMilliseconds = 2;
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(platform_->output, nullptr, 0, nullptr, &available, nullptr)) {
            return true;  // the child closed its end
        }
        if (available == 0) {
            if (deadline != Clock::time_point::max() && Clock::now() >= deadline) return false;
            Sleep(kPollMilliseconds);
            continue;
        }
        char buffer[4096];
        DWORD count = 0;
        const DWORD wanted = std::min<DWORD>(available, sizeof buffer);
        if (!ReadFile(platform_->output, buffer, wanted, &count, nullptr) || count == 0) {
            return true;
        }
        text.append(buffer, count);
    }
}

bool ChildProcess::wait(ChildEnd& end, Clock::time_point deadline) {
    DWORD timeout = INFINITE;
    if (deadline != Clock::time_point::max()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        timeout = left.count() <= 0 ? 0 : static_cast<DWORD>(left.count());
    }
    if (WaitForSingleObject(platform_->process, timeout) != WAIT_OBJECT_0) return false;
    platform_->ended = true;
    DWORD code = 0;
    GetExitCodeProcess(platform_->process, &code);
    end = ChildEnd{};
    if (code >= kFirstExceptionCode) {
        end.crashed = true;
        end.crash = exceptionText(code);
    } else {
        end.exitCode = static_cast<int>(code);
    }
    return true;
}

void ChildProcess::kill() {
    if (platform_->ended) return;
    TerminateProcess(platform_->process, 1);
    WaitForSingleObject(platform_->process, INFINITE);
    platform_->ended = true;
}

void writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const int count =
            _write(fd, text.data() + written,
                   static_cast<unsigned>(std::min<std::size_t>(text.size() - written, 65536)));
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}
