#pragma once

#include <cstddef>
#include <cstdint>

namespace pe {

// The part of a Windows thread environment block (TEB) that code from a
// mingw DLL reads through %fs. Its start-up code reads the block's own
// address at fs:0x18 and the stack base from it; TLS-using code finds its
// module's block through the pointer array at fs:0x2c.
struct ThreadEnvironmentBlock {
    std::uint32_t exceptionList;         // end of the SEH chain: 0xFFFFFFFF
    void* stackBase;                     // the thread's stack: highest address
    void* stackLimit;                    // the thread's stack: lowest address
    std::uint32_t subSystemTib;          // unused: 0
    std::uint32_t fiberData;             // unused: 0
    std::uint32_t arbitraryUserPointer;  // unused: 0
    ThreadEnvironmentBlock* self;        // this block, read as fs:0x18
    std::uint32_t environmentPointer;    // unused: 0
    std::uint32_t processId;             // the process's id
    std::uint32_t threadId;              // the id of the thread the block belongs to
    std::uint32_t activeRpcHandle;       // unused: 0
    void** threadLocalStoragePointer;    // per-module TLS blocks, by the module's TLS index
    void* processEnvironmentBlock;       // a zeroed stand-in for the PEB
};

#if defined(__i386__)
static_assert(offsetof(ThreadEnvironmentBlock, stackBase) == 0x04);
static_assert(offsetof(ThreadEnvironmentBlock, self) == 0x18);
static_assert(offsetof(ThreadEnvironmentBlock, processId) == 0x20);
static_assert(offsetof(ThreadEnvironmentBlock, threadId) == 0x24);
static_assert(offsetof(ThreadEnvironmentBlock, threadLocalStoragePointer) == 0x2C);
static_assert(offsetof(ThreadEnvironmentBlock, processEnvironmentBlock) == 0x30);
#endif

// A thread environment block for each thread that runs DLL code. Linux on
// i386 keeps its own thread pointer in %gs, so %fs is free: each thread's
// block has an LDT entry of its own, which that thread's %fs selects.
//
// A thread gets its block when it first calls enter(), with its own copy of
// the TLS template of every module loaded then, and every module that takes
// thread notices gets DLL_THREAD_ATTACH on it. When the thread ends, those
// modules still loaded get DLL_THREAD_DETACH on it, and its block, TLS
// blocks and LDT entry are freed. A module loaded later gives every thread
// that has a block a copy of its template at once (no attach: Windows sends
// none to threads that exist when a library is loaded); unloading it frees
// every thread's copy.
//
// A thread created by one with a block inherits %fs and so its parent's
// block: every thread calls enter() before it calls DLL code. The process's
// first thread keeps its block until the process ends (DLLs still loaded
// then get their process detach on it).
//
// The notices run under the loader lock, which loading and unloading take
// too, as Windows runs DllMain under its loader lock.
class ThreadEnvironment {
public:
    // Number of modules with TLS blocks that can be loaded at once.
    static constexpr std::uint32_t kTlsSlots = 64;
    // LDT entries, so threads with a block at once.
    static constexpr unsigned kLdtEntries = 8192;

    // A module's DLL_THREAD_ATTACH (2) or DLL_THREAD_DETACH (3) on the calling thread.
    using ThreadNotice = void (*)(void* module, std::uint32_t reason);

    // Gives this thread its block on first use (then the attach notices) and
    // loads %fs with it. Throws PeError when the block cannot be made: no
    // memory, no free LDT entry, modify_ldt refused.
    static void enter();

    // The calling thread's block; null before its first enter().
    static ThreadEnvironmentBlock* current();

    // Gives a module's TLS template (`templateBytes` bytes copied, then
    // `zeroFill` zeroes) a slot in every block's pointer array, and a copy to
    // every thread that has a block; the index is what the module's code
    // uses. The template must stay readable until removeTls. Throws PeError
    // when all slots are taken.
    static std::uint32_t addTls(const void* templateData, std::uint32_t templateBytes,
                                std::uint32_t zeroFill);
    // Frees every thread's copy and the slot.
    static void removeTls(std::uint32_t index);

    // Threads that get their block from now on call `notice(module, 2)`, and
    // `notice(module, 3)` when they end, until removeThreadNotices(module).
    static void addThreadNotices(void* module, ThreadNotice notice);
    static void removeThreadNotices(void* module);

    // Holds the loader lock while it lives (recursive).
    class LoaderLock {
    public:
        LoaderLock();
        ~LoaderLock();
        LoaderLock(const LoaderLock&) = delete;
        LoaderLock& operator=(const LoaderLock&) = delete;
    };
};

}  // namespace pe
