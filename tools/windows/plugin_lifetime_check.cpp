// plugin_lifetime_check: a plug-in DLL's life in a process run by a real
// Windows loader, where our own PE loader (tools/peloader) cannot show it: the
// DLL loaded and freed many times in one process, called from threads the
// loader tells it about, left loaded when the process ends, and loaded twice
// from two file names.
//
//   plugin_lifetime_check.exe reload PLUGIN.dll
//   plugin_lifetime_check.exe threads PLUGIN.dll
//   plugin_lifetime_check.exe exit PLUGIN.dll
//   plugin_lifetime_check.exe copies PLUGIN.dll FOLDER
//   plugin_lifetime_check.exe exit-child PLUGIN.dll exit-process|return
//
// Each mode calls the DLL as a host does (lifetime_host.h): one round
// describes the module, makes a DSP instance, describes its pins, opens and
// closes it, then makes a GUI instance, tells it each pin changed and closes
// it.
//
// reload   loads and frees the DLL 100 times, a round each time. Every round
//          must answer as the first did, the DLL must be gone after each
//          FreeLibrary, and the heap in use and the private bytes must not
//          grow from the 10th load to the 100th by more than a small bound.
// threads  starts threads before the load and after it; each does rounds with
//          the DLL loaded and ends, within a time limit, before FreeLibrary.
// exit     runs itself twice as a child (mode exit-child) that loads the DLL,
//          leaves a DSP and a GUI instance open and ends the process without
//          FreeLibrary, by ExitProcess and by returning from main; each child
//          must end with status 7 within the time limit, without a crash.
// copies   copies the DLL into FOLDER under another name and loads both: two
//          modules, each answering from its own image, the instances of one
//          independent of the other's, one still working after the other is
//          freed.
//
// Prints what it did and "OK", exit status 0; on a failure a line
// "FAILED: ..." and exit status 1; on a wrong command line, usage and 2. A
// crash, also one that the loader would swallow (inside a DLL's entry point,
// at a thread's or the process's detach), prints "CRASHED: exception ..." and
// ends the process with the exception code as its status.
//
// Built by tools/windows/check-guest.sh with i686-w64-mingw32-g++ and run
// under Wine in the emulated guest (tools/windows/check-guest-cases.sh).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/DspOpcode.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/GuiOpcode.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include "lifetime_host.h"

using namespace qk;
using namespace lifetime;

namespace {

// The program's exit statuses.
constexpr int kPassed = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int statusOf(bool passed) {
    return passed ? kPassed : kFailed;
}

constexpr int kReloads = 100;
// Loads before the memory in use is first measured: the C library's and the
// loader's own first-time allocations are made by then.
constexpr int kWarmUpLoads = 10;

constexpr int kThreadsBeforeLoad = 4;
constexpr int kThreadsAfterLoad = 4;
constexpr int kRoundsPerThread = 10;
constexpr DWORD kTimeLimitMs = 120000;

constexpr DWORD kChildExitStatus = 7;

// --- reload -----------------------------------------------------------------

// Bytes in the busy blocks of a heap.
std::size_t busyBytes(HANDLE heap) {
    std::size_t total = 0;
    if (!HeapLock(heap)) return 0;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) total += entry.cbData;
    }
    HeapUnlock(heap);
    return total;
}

// Bytes in use in every heap of the process: the DLL's malloc takes from the
// C library's heap, the loader from the process heap.
std::size_t heapBytesInUse() {
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    std::size_t total = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) total += busyBytes(heaps[i]);
    return total;
}

// Private memory committed to the process, region by region: what the heaps
// took from the system, and any memory a DLL allocated itself.
std::size_t committedPrivateBytes() {
    std::size_t total = 0;
    std::uintptr_t at = 0;
    MEMORY_BASIC_INFORMATION region;
    while (VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == sizeof region) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const std::uintptr_t next =
            reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

// The private bytes the system counts for the process. Wine 8 leaves
// PrivateUsage 0 and fills PagefileUsage, which Windows counts the same.
std::size_t systemPrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PagefileUsage;
}

// A measure of the memory the process uses, and how much it may grow from
// the 10th load to the 100th.
struct MemoryMeasure {
    const char* name;
    std::size_t (*measure)();
    std::size_t growthBound;
};

const MemoryMeasure kMemoryMeasures[] = {
    // A few blocks of the loader's or the C library's; one instance, or one
    // registered destructor, left behind on each load is 90 blocks.
    {"heap bytes in use", &heapBytesInUse, 1024},
    // A heap may take one more region from the system.
    {"committed private bytes", &committedPrivateBytes, 64 * 1024},
    // Whole pages, of the process and of Wine's own code beneath it.
    {"private bytes (PagefileUsage)", &systemPrivateBytes, 256 * 1024},
};
constexpr std::size_t kMemoryMeasureCount = std::size(kMemoryMeasures);

struct MemoryUse {
    std::size_t bytes[kMemoryMeasureCount] = {};
};

MemoryUse memoryUse() {
    MemoryUse use;
    for (std::size_t i = 0; i < kMemoryMeasureCount; ++i)
        use.bytes[i] = kMemoryMeasures[i].measure();
    return use;
}

bool withinGrowth(const MemoryMeasure& measure, std::size_t before, std::size_t after) {
    const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
    std::printf("reload: %s after load %d: %lu, after load %d: %lu (%+lld, at most +%lu)\n",
                measure.name, kWarmUpLoads, static_cast<unsigned long>(before), kReloads,
                static_cast<unsigned long>(after), growth,
                static_cast<unsigned long>(measure.growthBound));
    if (before == 0) return fail("the system gave no %s", measure.name);
    if (growth > static_cast<long long>(measure.growthBound)) {
        return fail("%s grew by %lld over %d loads", measure.name, growth, kReloads - kWarmUpLoads);
    }
    return true;
}

bool memoryKept(const MemoryUse& before, const MemoryUse& after) {
    bool kept = true;
    for (std::size_t i = 0; i < kMemoryMeasureCount; ++i) {
        kept = withinGrowth(kMemoryMeasures[i], before.bytes[i], after.bytes[i]) && kept;
    }
    return kept;
}

// The distinct addresses the DLL was loaded at.
struct LoadAddresses {
    std::uintptr_t seen[kReloads] = {};
    int count = 0;

    void add(std::uintptr_t address) {
        for (int i = 0; i < count; ++i) {
            if (seen[i] == address) return;
        }
        seen[count++] = address;
    }
};

// One load of the reload loop: a round, its answers as the first load's,
// the DLL gone after FreeLibrary.
bool reloadOnce(const char* path, int load, Answers& first, LoadAddresses& addresses) {
    Plugin plugin;
    Answers answers;
    if (!loadPlugin(path, plugin)) return false;
    addresses.add(plugin.image.begin);
    const bool called = callRound(plugin, answers, nullptr);
    if (!unloadPlugin(plugin) || !called) return false;
    if (load == 1) first = answers;
    return sameAnswers(answers, first, ("load " + std::to_string(load)).c_str());
}

int runReload(char** arguments) {
    // The first line also gives the standard output its buffer before any
    // memory is measured.
    std::printf("reload: %s, %d times\n", arguments[0], kReloads);
    const DWORD started = GetTickCount();
    Answers first;
    MemoryUse atWarmUp;
    LoadAddresses addresses;
    for (int load = 1; load <= kReloads; ++load) {
        if (!reloadOnce(arguments[0], load, first, addresses)) {
            fail("on load %d of %d", load, kReloads);
            return kFailed;
        }
        if (load == kWarmUpLoads) atWarmUp = memoryUse();
    }
    const DWORD took = GetTickCount() - started;
    const MemoryUse atEnd = memoryUse();
    std::printf("reload: %d loads and unloads in %lu ms, every one answered the same: %s\n",
                kReloads, static_cast<unsigned long>(took), summary(first).c_str());
    std::printf("reload: the image unmapped after every FreeLibrary; loaded at %d address(es)\n",
                addresses.count);
    return statusOf(memoryKept(atWarmUp, atEnd) && noStrayRequests());
}

// --- threads ----------------------------------------------------------------

// What the threads share: the DLL and the answers of the main thread's
// round, set, and `ready` with them, before `loaded` is signalled.
struct ThreadShared {
    Plugin plugin;
    Answers reference;
    bool ready = false;
    HANDLE loaded = nullptr;
    CRITICAL_SECTION guiLock;
};

struct ThreadJob {
    ThreadShared* shared = nullptr;
    int number = 0;
};

bool threadRounds(const ThreadJob& job) {
    ThreadShared& shared = *job.shared;
    if (WaitForSingleObject(shared.loaded, kTimeLimitMs) != WAIT_OBJECT_0) {
        return fail("thread %d: the DLL was not loaded in time", job.number);
    }
    // No DLL to call: the main thread says why.
    if (!shared.ready) return true;
    for (int round = 1; round <= kRoundsPerThread; ++round) {
        Answers answers;
        const std::string when =
            "thread " + std::to_string(job.number) + ", round " + std::to_string(round);
        if (!callRound(shared.plugin, answers, &shared.guiLock)) return fail("in %s", when.c_str());
        if (!sameAnswers(answers, shared.reference, when.c_str())) return false;
    }
    return true;
}

DWORD WINAPI threadMain(void* job) {
    return static_cast<DWORD>(statusOf(threadRounds(*static_cast<ThreadJob*>(job))));
}

// Starts the threads numbered from `first` to `last`; answers whether all started.
bool startThreads(ThreadShared& shared, ThreadJob* jobs, HANDLE* threads, int first, int last) {
    for (int i = first; i <= last; ++i) {
        jobs[i] = {&shared, i + 1};
        threads[i] = CreateThread(nullptr, 0, &threadMain, &jobs[i], 0, nullptr);
        if (threads[i] == nullptr) {
            return fail("cannot start thread %d: error %lu", i + 1,
                        static_cast<unsigned long>(GetLastError()));
        }
    }
    return true;
}

// Waits for the threads that started to end, each having done its rounds.
// On the time limit the process ends at once, the DLL still in use.
bool threadsEnded(HANDLE* threads, int count) {
    HANDLE started[MAXIMUM_WAIT_OBJECTS];
    int startedCount = 0;
    for (int i = 0; i < count; ++i) {
        if (threads[i] != nullptr) started[startedCount++] = threads[i];
    }
    const DWORD waitStart = GetTickCount();
    if (startedCount > 0 &&
        WaitForMultipleObjects(startedCount, started, TRUE, kTimeLimitMs) != WAIT_OBJECT_0) {
        fail("the threads did not end within %lu s",
             static_cast<unsigned long>(kTimeLimitMs / 1000));
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), kFailed);
    }
    const DWORD took = GetTickCount() - waitStart;
    int failed = 0;
    for (int i = 0; i < startedCount; ++i) {
        DWORD status = kFailed;
        GetExitCodeThread(started[i], &status);
        CloseHandle(started[i]);
        if (status != kPassed) ++failed;
    }
    if (failed != 0) return fail("%d of %d threads failed", failed, startedCount);
    std::printf("threads: all %d ended, %lu ms after the main thread's round\n", startedCount,
                static_cast<unsigned long>(took));
    return true;
}

int runThreads(char** arguments) {
    constexpr int kThreads = kThreadsBeforeLoad + kThreadsAfterLoad;
    static ThreadShared shared;
    ThreadJob jobs[kThreads];
    HANDLE threads[kThreads] = {};
    InitializeCriticalSection(&shared.guiLock);
    shared.loaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    shared.ready = startThreads(shared, jobs, threads, 0, kThreadsBeforeLoad - 1) &&
                   loadPlugin(arguments[0], shared.plugin) &&
                   callRound(shared.plugin, shared.reference, &shared.guiLock) &&
                   startThreads(shared, jobs, threads, kThreadsBeforeLoad, kThreads - 1);
    // Also when not ready: the threads waiting for the DLL then give up.
    SetEvent(shared.loaded);
    if (!threadsEnded(threads, kThreads) || !shared.ready) return kFailed;
    std::printf(
        "threads: %d threads started before the load and %d after it did %d rounds each, "
        "answering as the main thread did: %s\n",
        kThreadsBeforeLoad, kThreadsAfterLoad, kRoundsPerThread, summary(shared.reference).c_str());
    if (!unloadPlugin(shared.plugin) || !noStrayRequests()) return kFailed;
    std::printf("threads: gone after FreeLibrary\n");
    return kPassed;
}

// --- crashes ----------------------------------------------------------------

// Exception codes with the error severity: what a crash raises.
constexpr DWORD kSeverityMask = 0xC0000000;
constexpr DWORD kSeverityError = 0xC0000000;

bool isCrashCode(DWORD code) {
    return (code & kSeverityMask) == kSeverityError;
}

// Ends the process with the exception's code as its status on any crash,
// also one inside a DLL's entry point (a thread's or the process's detach,
// say), which the loader would otherwise swallow.
LONG CALLBACK reportCrash(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (!isCrashCode(code)) return EXCEPTION_CONTINUE_SEARCH;
    char line[96];
    const int length = std::snprintf(line, sizeof line, "CRASHED: exception %08lx at %p\n",
                                     static_cast<unsigned long>(code),
                                     exception->ExceptionRecord->ExceptionAddress);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_CONTINUE_SEARCH;
}

// --- exit -------------------------------------------------------------------

// The two ways the child ends its process with the DLL still loaded.
struct ExitWay {
    const char* name;         // on the child's command line
    const char* description;  // in reports
    bool exitProcess;         // ExitProcess, or a return from main
};

const ExitWay kExitWays[] = {
    {"exit-process", "ExitProcess", true},
    {"return", "a return from main", false},
};

const ExitWay* findExitWay(const char* name) {
    for (const ExitWay& way : kExitWays) {
        if (std::strcmp(way.name, name) == 0) return &way;
    }
    return nullptr;
}

int runExitChild(char** arguments) {
    const ExitWay* way = findExitWay(arguments[1]);
    if (way == nullptr) {
        fail("no way of ending named %s", arguments[1]);
        return kUsage;
    }
    // Static: the instances stay open past main's return.
    static Plugin plugin;
    static HostInstance dspHost;
    static HostInstance guiHost;
    Answers answers;
    if (!loadPlugin(arguments[0], plugin) || !callRound(plugin, answers, nullptr)) return kFailed;
    guiHost.pinCount = answers.pinCount;
    if (makeOpenDsp(plugin, dspHost) == nullptr || makeDrivenGui(plugin, guiHost) == nullptr) {
        return kFailed;
    }
    std::printf("exit-child: DLL loaded, a DSP and a GUI instance open; leaving by %s\n",
                way->description);
    std::fflush(stdout);
    if (way->exitProcess) ExitProcess(kChildExitStatus);
    return kChildExitStatus;
}

// Handles the child may inherit: the standard streams, so that its lines
// join the parent's output.
void letChildInherit(STARTUPINFOA& startup) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
}

// Starts this program as the child of mode exit-child; null when it cannot.
HANDLE startChild(const char* path, const ExitWay& way) {
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string commandLine =
        std::string("\"") + program + "\" exit-child \"" + path + "\" " + way.name;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    letChildInherit(startup);
    PROCESS_INFORMATION child{};
    // The child's lines come after the parent's.
    std::fflush(stdout);
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        fail("cannot start the child: error %lu", static_cast<unsigned long>(GetLastError()));
        return nullptr;
    }
    CloseHandle(child.hThread);
    return child.hProcess;
}

// Runs the child that leaves by `way`, which must end with its status in time.
bool runChild(const char* path, const ExitWay& way) {
    const HANDLE child = startChild(path, way);
    if (child == nullptr) return false;
    const DWORD waited = WaitForSingleObject(child, kTimeLimitMs);
    DWORD status = 0;
    GetExitCodeProcess(child, &status);
    if (waited != WAIT_OBJECT_0) TerminateProcess(child, 1);
    CloseHandle(child);
    if (waited != WAIT_OBJECT_0) {
        return fail("the child leaving by %s did not end within %lu s", way.description,
                    static_cast<unsigned long>(kTimeLimitMs / 1000));
    }
    if (status != kChildExitStatus) {
        return fail("the child leaving by %s ended with status %lu (%08lx%s), not %lu",
                    way.description, static_cast<unsigned long>(status),
                    static_cast<unsigned long>(status), isCrashCode(status) ? ": a crash" : "",
                    static_cast<unsigned long>(kChildExitStatus));
    }
    std::printf("exit: the child leaving by %s with the DLL loaded ended with status %lu\n",
                way.description, static_cast<unsigned long>(status));
    return true;
}

int runExit(char** arguments) {
    bool allEnded = true;
    for (const ExitWay& way : kExitWays) allEnded = runChild(arguments[0], way) && allEnded;
    return statusOf(allEnded);
}

// --- copies -----------------------------------------------------------------

// FOLDER\NAME-copy.dll for the DLL at `path`.
std::string copyPathFor(const char* path, const char* folder) {
    std::string name = path;
    const std::size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return std::string(folder) + "\\" + name + "-copy.dll";
}

// Two modules, each the one its own file name finds.
bool twoModules(const Plugin& original, const Plugin& copy) {
    if (original.module == copy.module) {
        return fail("both file names gave the same module, %p", static_cast<void*>(copy.module));
    }
    if (GetModuleHandleA(original.path) != original.module ||
        GetModuleHandleA(copy.path) != copy.module) {
        return fail("a file name finds the other copy's module");
    }
    if (copy.image.begin < original.image.end && original.image.begin < copy.image.end) {
        return fail("the two images overlap");
    }
    std::printf("copies: two modules, at %p and %p\n", static_cast<void*>(original.module),
                static_cast<void*>(copy.module));
    return true;
}

// Each copy answers a round from its own image, the same as the other.
bool bothAnswer(const Plugin& original, const Plugin& copy, Answers& answers) {
    Answers copyAnswers;
    if (!callRound(original, answers, nullptr) || !callRound(copy, copyAnswers, nullptr)) {
        return false;
    }
    if (!sameAnswers(copyAnswers, answers, "the copy")) return false;
    std::printf("copies: each answered from its own image: %s\n", summary(answers).c_str());
    return true;
}

// A GUI instance of each, closed in the order they were made: the second
// still answers after the first is gone.
bool guiInstancesIndependent(const Plugin& original, const Plugin& copy, std::int32_t pinCount) {
    HostInstance originalHost;
    HostInstance copyHost;
    originalHost.pinCount = copyHost.pinCount = pinCount;
    GuiInstanceRecord* first = makeDrivenGui(original, originalHost);
    GuiInstanceRecord* second = first == nullptr ? nullptr : makeDrivenGui(copy, copyHost);
    if (second == nullptr) return false;
    const std::int32_t requestsBefore = copyHost.requests;
    if (!closeInstance(first, GuiOpcode::Close, "GUI")) return false;
    for (std::int32_t pin = 0; pin < pinCount; ++pin) send(second, GuiOpcode::PinChanged, pin);
    if (copyHost.requests != 2 * requestsBefore) {
        return fail("the copy's GUI instance made %ld requests after the first one closed, not %ld",
                    static_cast<long>(copyHost.requests - requestsBefore),
                    static_cast<long>(requestsBefore));
    }
    if (!closeInstance(second, GuiOpcode::Close, "GUI")) return false;
    std::printf(
        "copies: a GUI instance of each; the copy's still answered after the first closed\n");
    return true;
}

// A DSP instance of each, closed in the reverse order: each describes its
// process routine in the shared record of its own library, which lies in its
// own image, before and after the other instance closes.
bool dspInstancesIndependent(const Plugin& original, const Plugin& copy) {
    HostInstance originalHost;
    HostInstance copyHost;
    DspInstanceRecord* first = makeOpenDsp(original, originalHost);
    DspInstanceRecord* second = first == nullptr ? nullptr : makeOpenDsp(copy, copyHost);
    if (second == nullptr) return false;
    const auto* firstInfo = reinterpret_cast<void*>(send(first, DspOpcode::GetRoutineInfo));
    const auto* secondInfo = reinterpret_cast<void*>(send(second, DspOpcode::GetRoutineInfo));
    if (!original.image.holds(firstInfo) || !copy.image.holds(secondInfo)) {
        return fail("a DSP instance's routine record (%p, %p) lies outside its own image",
                    firstInfo, secondInfo);
    }
    if (!closeInstance(second, DspOpcode::Close, "DSP")) return false;
    const auto* firstInfoAfter = reinterpret_cast<void*>(send(first, DspOpcode::GetRoutineInfo));
    if (firstInfoAfter != firstInfo) {
        return fail("the first DSP instance's routine record moved from %p to %p", firstInfo,
                    firstInfoAfter);
    }
    if (!closeInstance(first, DspOpcode::Close, "DSP")) return false;
    std::printf(
        "copies: a DSP instance of each; the first still answered after the copy's closed\n");
    return true;
}

// The copy still works once the first is freed.
bool copyOutlivesOriginal(Plugin& original, Plugin& copy, const Answers& answers) {
    if (!unloadPlugin(original)) return false;
    if (GetModuleHandleA(original.path) != nullptr) {
        return fail("%s still finds a module after FreeLibrary", original.path);
    }
    if (GetModuleHandleA(copy.path) != copy.module) {
        return fail("freeing the first also freed the copy");
    }
    Answers copyAnswers;
    if (!callRound(copy, copyAnswers, nullptr) ||
        !sameAnswers(copyAnswers, answers, "the copy, after the first was freed")) {
        return false;
    }
    if (!unloadPlugin(copy)) return false;
    std::printf("copies: the copy still answered after the first was freed; both gone\n");
    return true;
}

int runCopies(char** arguments) {
    const std::string copyPath = copyPathFor(arguments[0], arguments[1]);
    if (!CopyFileA(arguments[0], copyPath.c_str(), FALSE)) {
        fail("cannot copy %s to %s: error %lu", arguments[0], copyPath.c_str(),
             static_cast<unsigned long>(GetLastError()));
        return kFailed;
    }
    Plugin original;
    Plugin copy;
    Answers answers;
    bool passed = loadPlugin(arguments[0], original) && loadPlugin(copyPath.c_str(), copy) &&
                  twoModules(original, copy) && bothAnswer(original, copy, answers) &&
                  guiInstancesIndependent(original, copy, answers.pinCount) &&
                  dspInstancesIndependent(original, copy) &&
                  copyOutlivesOriginal(original, copy, answers) && noStrayRequests();
    if (original.module != nullptr) FreeLibrary(original.module);
    if (copy.module != nullptr) FreeLibrary(copy.module);
    if (!DeleteFileA(copyPath.c_str())) {
        passed = fail("cannot delete %s: error %lu", copyPath.c_str(),
                      static_cast<unsigned long>(GetLastError()));
    }
    return statusOf(passed);
}

// --- The command line -------------------------------------------------------

struct Mode {
    const char* name;
    const char* arguments;  // for the usage lines
    int argumentCount;
    int (*run)(char** arguments);
};

const Mode kModes[] = {
    {"reload", "PLUGIN.dll", 1, &runReload},
    {"threads", "PLUGIN.dll", 1, &runThreads},
    {"exit", "PLUGIN.dll", 1, &runExit},
    {"copies", "PLUGIN.dll FOLDER", 2, &runCopies},
    {"exit-child", "PLUGIN.dll exit-process|return", 2, &runExitChild},
};

int usage() {
    for (const Mode& mode : kModes) {
        std::printf("usage: plugin_lifetime_check.exe %s %s\n", mode.name, mode.arguments);
    }
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Plain "\n" line ends: the callers compare output on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    AddVectoredExceptionHandler(1, &reportCrash);
    if (argc < 2) return usage();
    for (const Mode& mode : kModes) {
        if (std::strcmp(argv[1], mode.name) != 0) continue;
        if (argc != mode.argumentCount + 2) return usage();
        const int status = mode.run(argv + 2);
        if (status == kPassed) std::printf("OK\n");
        return status;
    }
    return usage();
}
