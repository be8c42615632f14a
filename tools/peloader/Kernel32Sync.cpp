// KERNEL32's locks, semaphores and waits, on POSIX threads. libgcc's thread
// support builds its mutexes from semaphores, and mingw's start-up guards
// its TLS bookkeeping with critical sections.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Shim.h"
#include "Win32.h"

namespace pe {
namespace {

using namespace win32;

// kInfinite and kWaitFailed share 0xFFFFFFFF: the first is a timeout argument, the second a
// result.
constexpr Dword kInfinite = 0xFFFFFFFF;
constexpr Dword kWaitObject0 = 0;
constexpr Dword kWaitTimeout = 0x102;
constexpr Dword kWaitFailed = 0xFFFFFFFF;

// CRITICAL_SECTION of 32-bit Windows: 24 bytes owned by the caller. A
// recursive POSIX mutex fits in them, so no memory is allocated and none
// leaks when a section is never deleted.
struct CriticalSection {
    std::uint32_t words[6];  // storage for the mutex
};
static_assert(sizeof(CriticalSection) == 24);
// These asserts ensure the POSIX mutex fits in and is aligned within the caller's 24 bytes, or the
// build fails.
static_assert(sizeof(pthread_mutex_t) <= sizeof(CriticalSection));
static_assert(alignof(pthread_mutex_t) <= alignof(CriticalSection));

// The section's own bytes are the mutex, so InitializeCriticalSection must run before any Enter or
// Leave on it.
pthread_mutex_t* mutexIn(CriticalSection* section) {
    return reinterpret_cast<pthread_mutex_t*>(section);
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] void InitializeCriticalSection(
    CriticalSection* section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread may enter a section it already holds; each Enter then needs its own
    // Leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutexIn(section), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] void DeleteCriticalSection(
    CriticalSection* section) {
    pthread_mutex_destroy(mutexIn(section));
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] void EnterCriticalSection(CriticalSection* section) {
    pthread_mutex_lock(mutexIn(section));
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] void LeaveCriticalSection(CriticalSection* section) {
    pthread_mutex_unlock(mutexIn(section));
}

// count is how many waits may pass without blocking, kept within 0 to maximum; released wakes
// waiters after a post.
struct Semaphore {
    std::mutex mutex;
    std::condition_variable released;
    std::int32_t count;
    std::int32_t maximum;
};

// Handles are numbers, never addresses, so a stale or forged one is refused
// instead of dereferenced; they are not reused.
struct HandleTable {
    std::mutex mutex;
    // Held by shared_ptr, so a waiter keeps its semaphore alive if CloseHandle erases the entry
    // meanwhile.
    std::map<std::uintptr_t, std::shared_ptr<Semaphore>> semaphores;
    // Handles start at 0x1000 and step by 4, so none is null.
    std::uintptr_t next = 0x1000;
};

HandleTable& handles() {
    static HandleTable table;
    return table;
}

// Returns a shared owner found under the table lock, so callers lock the semaphore's own mutex
// without holding the table's.
std::shared_ptr<Semaphore> semaphore(Handle handle) {
    HandleTable& table = handles();
    std::lock_guard lock(table.mutex);
    const auto found = table.semaphores.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.semaphores.end() ? nullptr : found->second;
}

// Named semaphores are shared between processes; nothing here needs one.
[[gnu::stdcall, gnu::force_align_arg_pointer]] Handle CreateSemaphoreW(void* /*attributes*/,
                                                                       std::int32_t initial,
                                                                       std::int32_t maximum,
                                                                       const WideChar* name) {
    if (name != nullptr) {
        setLastError(ErrorCode::NotSupported);
        return nullptr;
    }
    // For example, initial 3 with maximum 2 is refused, as is maximum 0.
    if (maximum <= 0 || initial < 0 || initial > maximum) {
        setLastError(ErrorCode::InvalidParameter);
        return nullptr;
    }
    auto created = std::make_shared<Semaphore>();
    created->count = initial;
    created->maximum = maximum;
    HandleTable& table = handles();
    std::lock_guard lock(table.mutex);
    // Taken and advanced under the lock, so concurrent creations get distinct numbers.
    const std::uintptr_t handle = table.next;
    table.next += 4;
    table.semaphores.emplace(handle, std::move(created));
    return reinterpret_cast<Handle>(handle);
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] Bool ReleaseSemaphore(Handle handle,
                                                                     std::int32_t count,
                                                                     std::int32_t* previous) {
    const std::shared_ptr<Semaphore> target = semaphore(handle);
    if (target == nullptr) {
        setLastError(ErrorCode::InvalidHandle);
        return kFalse;
    }
    std::lock_guard lock(target->mutex);
    // Compared as maximum minus current so the sum cannot overflow: with maximum 5 and current 4,
    // posting 2 fails because 2 > 1.
    if (count <= 0 || count > target->maximum - target->count) {
        setLastError(ErrorCode::TooManyPosts);
        return kFalse;
    }
    if (previous != nullptr) *previous = target->count;
    target->count += count;
    // notify_all, since one post of several counts may let several waiters through.
    target->released.notify_all();
    return kTrue;
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] Dword WaitForSingleObject(Handle handle,
                                                                         Dword milliseconds) {
    const std::shared_ptr<Semaphore> target = semaphore(handle);
    if (target == nullptr) {
        setLastError(ErrorCode::InvalidHandle);
        return kWaitFailed;
    }
    std::unique_lock lock(target->mutex);
    // The predicate rechecks the count after every wake-up, covering spurious ones and a count
    // taken by another waiter first.
    const auto available = [&] { return target->count > 0; };
    // Only exactly 0xFFFFFFFF waits without limit; a timeout of 0 checks the count once and
    // returns.
    if (milliseconds == kInfinite) {
        target->released.wait(lock, available);
    } else if (!target->released.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                          available)) {
        // wait_for returned the predicate's false value: the count stayed 0 for the whole time.
        return kWaitTimeout;
    }
    // Taken while the mutex is still held, so no two waiters consume the same unit.
    --target->count;
    return kWaitObject0;
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] Bool CloseHandle(Handle handle) {
    HandleTable& table = handles();
    std::lock_guard lock(table.mutex);
    // Only semaphore handles live in the table; erasing drops its reference while any waiter's
    // copy keeps the object.
    if (table.semaphores.erase(reinterpret_cast<std::uintptr_t>(handle)) == 0) {
        setLastError(ErrorCode::InvalidHandle);
        return kFalse;
    }
    return kTrue;
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] void Sleep(Dword milliseconds) {
    // 0 gives up the rest of the time slice instead of sleeping.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // Runs once for a finite time and forever for kInfinite.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    } while (milliseconds == kInfinite);
}

[[gnu::stdcall, gnu::force_align_arg_pointer]] Dword GetCurrentThreadId() {
    // The kernel thread id, which differs between live threads of the process.
    return static_cast<Dword>(syscall(SYS_gettid));
}

const Shim kKernel32SyncShims[] = {
    {"KERNEL32.dll", "CloseHandle", shimAddress(CloseHandle)},
    {"KERNEL32.dll", "CreateSemaphoreW", shimAddress(CreateSemaphoreW)},
    {"KERNEL32.dll", "DeleteCriticalSection", shimAddress(DeleteCriticalSection)},
    {"KERNEL32.dll", "EnterCriticalSection", shimAddress(EnterCriticalSection)},
    {"KERNEL32.dll", "GetCurrentThreadId", shimAddress(GetCurrentThreadId)},
    {"KERNEL32.dll", "InitializeCriticalSection", shimAddress(InitializeCriticalSection)},
    {"KERNEL32.dll", "LeaveCriticalSection", shimAddress(LeaveCriticalSection)},
    {"KERNEL32.dll", "ReleaseSemaphore", shimAddress(ReleaseSemaphore)},
    {"KERNEL32.dll", "Sleep", shimAddress(Sleep)},
    {"KERNEL32.dll", "WaitForSingleObject", shimAddress(WaitForSingleObject)},
};

}  // namespace

// The array has static storage, so the span stays valid for the program's life.
std::span<const Shim> kernel32SyncShims() {
    return kKernel32SyncShims;
}

}  // namespace pe
