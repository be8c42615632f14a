#include "ThreadEnvironment.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <asm/ldt.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "PeError.h"

namespace pe {
namespace {

constexpr std::size_t kBlockBytes = 4096;
constexpr std::size_t kTlsArrayOffset = 0x800;
constexpr std::size_t kProcessBlockOffset = 0xC00;
constexpr std::uint32_t kThreadAttach = 2;
constexpr std::uint32_t kThreadDetach = 3;
constexpr std::uint32_t kSlots = ThreadEnvironment::kTlsSlots;

// A loaded module's TLS template, which each thread's block copies.
struct TlsTemplate {
    const void* data = nullptr;
    std::uint32_t bytes = 0;
    std::uint32_t zeroFill = 0;
    bool taken = false;
};

struct NoticeTarget {
    void* module;
    ThreadEnvironment::ThreadNotice notice;
};

// One thread's environment: the page with its TEB, TLS pointer array and
// PEB stand-in, the LDT entry that describes the page, its copies of the
// modules' TLS templates, and the modules that got its attach notice.
struct ThreadBlock {
    ThreadEnvironmentBlock* teb = nullptr;
    unsigned ldtEntry = 0;
    std::array<std::unique_ptr<std::uint8_t[]>, kSlots> tls;
    std::vector<void*> attached;
};

// Everything the threads share, under the loader lock.
struct Environment {
    std::recursive_mutex loaderLock;
    std::vector<ThreadBlock*> threads;
    std::array<TlsTemplate, kSlots> templates{};
    std::vector<NoticeTarget> noticeTargets;
    std::vector<bool> ldtTaken = std::vector<bool>(ThreadEnvironment::kLdtEntries, false);
};

Environment& environment() {
    static Environment instance;
    return instance;
}

// Selector: entry index, table indicator 1 (LDT), privilege level 3.
std::uint16_t selectorOf(unsigned ldtEntry) {
    return static_cast<std::uint16_t>((ldtEntry << 3) | 0x4 | 0x3);
}

void loadFs(std::uint16_t selector) {
    asm volatile("movw %0, %%fs" : : "r"(selector));
}

bool isProcessFirstThread() {
    return syscall(SYS_gettid) == getpid();
}

void describeStack(ThreadEnvironmentBlock& block) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0) {
        block.stackLimit = lowest;
        block.stackBase = static_cast<char*>(lowest) + size;
    }
    pthread_attr_destroy(&attributes);
}

std::unique_ptr<std::uint8_t[]> copyTemplate(const TlsTemplate& source) {
    // One byte more, so that an empty template still has an address of its own.
    auto copy = std::make_unique<std::uint8_t[]>(std::size_t{source.bytes} + source.zeroFill + 1);
    std::memcpy(copy.get(), source.data, source.bytes);
    return copy;
}

void installTls(ThreadBlock& thread, std::uint32_t index, std::unique_ptr<std::uint8_t[]> copy) {
    thread.teb->threadLocalStoragePointer[index] = copy.get();
    thread.tls[index] = std::move(copy);
}

int writeLdt(user_desc& descriptor) {
    return static_cast<int>(syscall(SYS_modify_ldt, 1, &descriptor, sizeof descriptor));
}

unsigned takeLdtEntry(Environment& env) {
    const auto free = std::find(env.ldtTaken.begin(), env.ldtTaken.end(), false);
    if (free == env.ldtTaken.end()) {
        throw PeError("no free LDT entry: " + std::to_string(ThreadEnvironment::kLdtEntries) +
                      " threads have a thread environment block");
    }
    *free = true;
    return static_cast<unsigned>(free - env.ldtTaken.begin());
}

// Clears the entry (the form the kernel takes as "empty") and frees it.
void releaseLdtEntry(Environment& env, unsigned entry) {
    user_desc empty{};
    empty.entry_number = entry;
    empty.read_exec_only = 1;
    empty.seg_not_present = 1;
    writeLdt(empty);
    env.ldtTaken[entry] = false;
}

void fillBlock(ThreadEnvironmentBlock& teb, std::uint8_t* page) {
    teb.exceptionList = 0xFFFFFFFFu;
    teb.self = &teb;
    teb.processId = static_cast<std::uint32_t>(getpid());
    teb.threadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
    teb.threadLocalStoragePointer = reinterpret_cast<void**>(page + kTlsArrayOffset);
    teb.processEnvironmentBlock = page + kProcessBlockOffset;
    describeStack(teb);
}

// qemu-i386 keeps the LDT's place in each thread's state, and gives it only
// to the thread that first writes an entry and to threads started after
// that: a thread that already ran would fault on loading %fs. So the first
// entry is written (empty) as the process starts, before it has threads; on
// Linux itself this only makes the process's LDT a little earlier.
[[gnu::constructor]] void makeLdtBeforeAnyThread() {
    user_desc empty{};
    empty.entry_number = 0;
    empty.read_exec_only = 1;
    empty.seg_not_present = 1;
    writeLdt(empty);
}

// The calling thread's block, with a copy of every module's TLS template,
// installed in an LDT entry of its own.
std::unique_ptr<ThreadBlock> makeBlock(Environment& env) {
    void* page =
        mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) {
        throw PeError(std::string("cannot map the thread environment block: ") +
                      std::strerror(errno));
    }
    auto block = std::make_unique<ThreadBlock>();
    block->teb = static_cast<ThreadEnvironmentBlock*>(page);
    fillBlock(*block->teb, static_cast<std::uint8_t*>(page));
    try {
        for (std::uint32_t index = 0; index < kSlots; ++index) {
            if (env.templates[index].taken) {
                installTls(*block, index, copyTemplate(env.templates[index]));
            }
        }
        block->ldtEntry = takeLdtEntry(env);
    } catch (...) {
        munmap(page, kBlockBytes);
        throw;
    }
    user_desc descriptor{};
    descriptor.entry_number = block->ldtEntry;
    descriptor.base_addr = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(page));
    descriptor.limit = kBlockBytes - 1;
    descriptor.seg_32bit = 1;
    descriptor.useable = 1;
    if (writeLdt(descriptor) != 0) {
        const int error = errno;
        env.ldtTaken[block->ldtEntry] = false;
        munmap(page, kBlockBytes);
        throw PeError(std::string("cannot install the thread environment block (modify_ldt): ") +
                      std::strerror(error));
    }
    return block;
}

const NoticeTarget* noticeTargetOf(const Environment& env, void* module) {
    for (const NoticeTarget& target : env.noticeTargets) {
        if (target.module == module) return &target;
    }
    return nullptr;
}

// The thread's end: the detach notices of the modules still loaded that got
// its attach, latest first, then its block is freed.
void releaseBlock(ThreadBlock* block) {
    Environment& env = environment();
    const std::lock_guard lock(env.loaderLock);
    loadFs(selectorOf(block->ldtEntry));
    for (auto module = block->attached.rbegin(); module != block->attached.rend(); ++module) {
        const NoticeTarget* target = noticeTargetOf(env, *module);
        if (target != nullptr) target->notice(target->module, kThreadDetach);
    }
    loadFs(0);
    std::erase(env.threads, block);
    releaseLdtEntry(env, block->ldtEntry);
    munmap(block->teb, kBlockBytes);
    delete block;
}

// The calling thread's block, freed when the thread ends. The process's
// first thread keeps it: its end is the process's, after which modules still
// loaded get their process detach on it.
class ThisThread {
public:
    ThisThread() = default;
    ~ThisThread() {
        if (block != nullptr && !isProcessFirstThread()) releaseBlock(block);
    }
    ThisThread(const ThisThread&) = delete;
    ThisThread& operator=(const ThisThread&) = delete;

    ThreadBlock* block = nullptr;
};

thread_local ThisThread thisThread;

}  // namespace

void ThreadEnvironment::enter() {
    ThisThread& self = thisThread;
    if (self.block != nullptr) {
        loadFs(selectorOf(self.block->ldtEntry));
        return;
    }
    Environment& env = environment();
    const std::lock_guard lock(env.loaderLock);
    std::unique_ptr<ThreadBlock> block = makeBlock(env);
    env.threads.push_back(block.get());
    self.block = block.release();
    loadFs(selectorOf(self.block->ldtEntry));
    // A copy: a module's attach may load or unload modules.
    const std::vector<NoticeTarget> targets = env.noticeTargets;
    for (const NoticeTarget& target : targets) {
        if (noticeTargetOf(env, target.module) == nullptr) continue;
        self.block->attached.push_back(target.module);
        target.notice(target.module, kThreadAttach);
    }
}

ThreadEnvironmentBlock* ThreadEnvironment::current() {
    return thisThread.block == nullptr ? nullptr : thisThread.block->teb;
}

std::uint32_t ThreadEnvironment::addTls(const void* templateData, std::uint32_t templateBytes,
                                        std::uint32_t zeroFill) {
    Environment& env = environment();
    const std::lock_guard lock(env.loaderLock);
    for (std::uint32_t index = 0; index < kSlots; ++index) {
        TlsTemplate& slot = env.templates[index];
        if (slot.taken) continue;
        const TlsTemplate source{templateData, templateBytes, zeroFill, true};
        // Every copy first, so that a failed allocation leaves the slot free.
        std::vector<std::unique_ptr<std::uint8_t[]>> copies;
        for (std::size_t t = 0; t < env.threads.size(); ++t) copies.push_back(copyTemplate(source));
        for (std::size_t t = 0; t < env.threads.size(); ++t) {
            installTls(*env.threads[t], index, std::move(copies[t]));
        }
        slot = source;
        return index;
    }
    throw PeError("no free TLS slot: " + std::to_string(kSlots) + " modules with TLS are loaded");
}

void ThreadEnvironment::removeTls(std::uint32_t index) {
    Environment& env = environment();
    const std::lock_guard lock(env.loaderLock);
    if (index >= kSlots) return;
    for (ThreadBlock* thread : env.threads) {
        thread->teb->threadLocalStoragePointer[index] = nullptr;
        thread->tls[index].reset();
    }
    env.templates[index] = TlsTemplate{};
}

void ThreadEnvironment::addThreadNotices(void* module, ThreadNotice notice) {
    Environment& env = environment();
    const std::lock_guard lock(env.loaderLock);
    env.noticeTargets.push_back({module, notice});
}

void ThreadEnvironment::removeThreadNotices(void* module) {
    Environment& env = environment();
    const std::lock_guard lock(env.loaderLock);
    std::erase_if(env.noticeTargets,
                  [module](const NoticeTarget& target) { return target.module == module; });
    // A module loaded later at the same address must not inherit the attach.
    for (ThreadBlock* thread : env.threads) std::erase(thread->attached, module);
}

ThreadEnvironment::LoaderLock::LoaderLock() {
    environment().loaderLock.lock();
}

ThreadEnvironment::LoaderLock::~LoaderLock() {
    environment().loaderLock.unlock();
}

}  // namespace pe
