// Each thread that runs DLL code has an environment block of its own: what
// the DLL reads through %fs on each thread, its TLS per thread, the thread
// attach and detach notices, and modules loaded and unloaded while other
// threads hold blocks.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <qk/binary/CallingConvention.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "PeModule.h"
#include "TestImage.h"
#include "ThreadEnvironment.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kThreadFixtureDll = PE_FIXTURE_DLL;

using ThreadWordFunction = std::uint32_t(QK_CDECL*)(int which);
using AddToTlsWordFunction = int(QK_CDECL*)(int amount);
using ThreadNoticeFunction = void(QK_CDECL*)(int source, int reason);
using SetThreadNoticeFunction = void(QK_CDECL*)(ThreadNoticeFunction);

constexpr int kSelf = 0;
constexpr int kThreadId = 1;
constexpr int kStackBase = 2;
constexpr int kTemplateWord = 17;  // the TLS word's value in the module's template

std::uint32_t threadId() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

// Runs `body` on a thread of its own that first enters its environment, and
// waits for it to end.
void onNewThread(const std::function<void()>& body) {
    std::thread thread([&] {
        pe::ThreadEnvironment::enter();
        body();
    });
    thread.join();
}

// What the fixture's TLS callback (source 1) and DllMain (source 2) were
// told, and on which thread; the test's own calls are source 0.
struct ThreadEvent {
    int source;
    int reason;
    std::uint32_t thread;
    bool operator==(const ThreadEvent&) const = default;
};

std::mutex eventLock;
std::vector<ThreadEvent>& threadEvents() {
    static std::vector<ThreadEvent> events;
    return events;
}

void noteEvent(int source, int reason) {
    const std::lock_guard lock(eventLock);
    threadEvents().push_back({source, reason, threadId()});
}

[[gnu::cdecl, gnu::force_align_arg_pointer]] void recordThreadNotice(int source, int reason) {
    noteEvent(source, reason);
}

class ThreadsInDll : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = pe::PeModule::load(kThreadFixtureDll);
        threadWord_ = exportOf<ThreadWordFunction>(*module_, "fixtureThreadWord");
        addToTlsWord_ = exportOf<AddToTlsWordFunction>(*module_, "fixtureAddToTlsWord");
        const std::lock_guard lock(eventLock);
        threadEvents().clear();
    }

    template <typename Function>
    static Function exportOf(const pe::PeModule& module, const char* name) {
        void* address = module.findExport(name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Function>(address);
    }

    void tellThreadEvents(const pe::PeModule& module, ThreadNoticeFunction notice) {
        exportOf<SetThreadNoticeFunction>(module, "fixtureSetThreadNotice")(notice);
    }

    // The module's slot in each thread's TLS pointer array, as the loader
    // wrote it into the module's index word.
    static std::uint32_t tlsIndexOf(const pe::PeModule& module) {
        std::uint32_t index = 0;
        std::memcpy(&index, reinterpret_cast<void*>(module.base() + module.tables().tls->indexRva),
                    sizeof index);
        return index;
    }

    // The calling thread's TLS block in that slot.
    static void* tlsBlockAt(std::uint32_t index) {
        return pe::ThreadEnvironment::current()->threadLocalStoragePointer[index];
    }

    std::unique_ptr<pe::PeModule> module_;
    ThreadWordFunction threadWord_ = nullptr;
    AddToTlsWordFunction addToTlsWord_ = nullptr;
};

// What one thread's DLL code finds through %fs.
struct BlockSeen {
    std::uint32_t self = 0;
    std::uint32_t threadId = 0;
    std::uint32_t stackBase = 0;
    std::uint32_t expectedSelf = 0;
    std::uint32_t expectedThreadId = 0;
    std::uintptr_t local = 0;  // an address on the thread's stack
};

BlockSeen seeBlock(ThreadWordFunction threadWord) {
    int local = 0;
    return {threadWord(kSelf),
            threadWord(kThreadId),
            threadWord(kStackBase),
            static_cast<std::uint32_t>(
                reinterpret_cast<std::uintptr_t>(pe::ThreadEnvironment::current())),
            threadId(),
            reinterpret_cast<std::uintptr_t>(&local)};
}

TEST_F(ThreadsInDll, EachThreadReadsItsOwnBlockThroughFs) {
    const BlockSeen loading = seeBlock(threadWord_);
    BlockSeen other;
    onNewThread([&] { other = seeBlock(threadWord_); });
    for (const BlockSeen& seen : {loading, other}) {
        EXPECT_EQ(seen.self, seen.expectedSelf);
        EXPECT_EQ(seen.threadId, seen.expectedThreadId);
        EXPECT_GT(seen.stackBase, seen.local);  // the stack grows down from its base
    }
    EXPECT_NE(loading.self, other.self);
    EXPECT_NE(loading.threadId, other.threadId);
    EXPECT_NE(loading.stackBase, other.stackBase);
}

// Each thread starts from the module's template, and what one thread adds
// stays its own.
TEST_F(ThreadsInDll, TlsHoldsAValuePerThread) {
    EXPECT_EQ(addToTlsWord_(1), kTemplateWord + 1);
    std::vector<int> seen;
    std::mutex turnLock;
    std::condition_variable turnChanged;
    int turn = 0;  // the two threads take turns: 0, 2 the first, 1, 3 the second
    const auto takeTurns = [&](int first, int amount) {
        pe::ThreadEnvironment::enter();
        for (int step = first; step < 4; step += 2) {
            std::unique_lock lock(turnLock);
            turnChanged.wait(lock, [&] { return turn == step; });
            seen.push_back(addToTlsWord_(amount));
            ++turn;
            turnChanged.notify_all();
        }
    };
    std::thread a(takeTurns, 0, 10);
    std::thread b(takeTurns, 1, 100);
    a.join();
    b.join();
    EXPECT_THAT(seen, ElementsAre(kTemplateWord + 10, kTemplateWord + 100, kTemplateWord + 20,
                                  kTemplateWord + 200));
    EXPECT_EQ(addToTlsWord_(1), kTemplateWord + 2);
}

// Windows' order for a thread started after the load: the TLS callbacks,
// then DllMain, with DLL_THREAD_ATTACH (2) before the thread's first call
// and DLL_THREAD_DETACH (3) when it ends, all on that thread; the loading
// thread gets no thread notice.
TEST_F(ThreadsInDll, AThreadGetsAttachBeforeItsCallsAndDetachAtItsEnd) {
    tellThreadEvents(*module_, recordThreadNotice);
    threadWord_(kSelf);
    std::uint32_t other = 0;
    onNewThread([&] {
        other = threadId();
        threadWord_(kSelf);
        noteEvent(0, 0);
    });
    tellThreadEvents(*module_, nullptr);
    EXPECT_THAT(threadEvents(), ElementsAre(ThreadEvent{1, 2, other}, ThreadEvent{2, 2, other},
                                            ThreadEvent{0, 0, other}, ThreadEvent{1, 3, other},
                                            ThreadEvent{2, 3, other}));
}

// A thread that holds a block while a module is unloaded loses its TLS
// block for it and gets no detach from it; a module loaded while the thread
// lives (into the freed slot) gives it a block from the template at once,
// and no attach, as on Windows.
TEST_F(ThreadsInDll, ModulesComeAndGoWhileAThreadHoldsItsBlock) {
    tellThreadEvents(*module_, recordThreadNotice);
    std::mutex stepLock;
    std::condition_variable stepChanged;
    int step = 0;
    const auto waitFor = [&](int wanted) {
        std::unique_lock lock(stepLock);
        stepChanged.wait(lock, [&] { return step == wanted; });
    };
    const auto advance = [&] {
        const std::lock_guard lock(stepLock);
        ++step;
        stepChanged.notify_all();
    };
    const std::uint32_t slot = tlsIndexOf(*module_);
    void* blockBeforeUnload = nullptr;
    void* blockAfterUnload = nullptr;
    int wordOfLaterModule = 0;
    std::unique_ptr<pe::PeModule> later;
    std::uint32_t other = 0;
    std::thread thread([&] {
        other = threadId();
        pe::ThreadEnvironment::enter();
        addToTlsWord_(5);
        blockBeforeUnload = tlsBlockAt(slot);
        advance();  // 1: the main thread unloads the module
        waitFor(2);
        blockAfterUnload = tlsBlockAt(slot);
        advance();  // 3: the main thread loads the module again
        waitFor(4);
        wordOfLaterModule = exportOf<AddToTlsWordFunction>(*later, "fixtureAddToTlsWord")(3);
    });
    waitFor(1);
    module_.reset();
    advance();  // 2
    waitFor(3);
    later = pe::PeModule::load(kThreadFixtureDll);
    advance();  // 4
    thread.join();
    EXPECT_NE(blockBeforeUnload, nullptr);
    EXPECT_EQ(blockAfterUnload, nullptr);
    EXPECT_EQ(tlsIndexOf(*later), slot);
    EXPECT_EQ(wordOfLaterModule, kTemplateWord + 3);
    EXPECT_THAT(threadEvents(), ElementsAre(ThreadEvent{1, 2, other}, ThreadEvent{2, 2, other}));
}

std::uint16_t fsSelector() {
    std::uint16_t selector;
    asm volatile("movw %%fs, %0" : "=r"(selector));
    return selector;
}

// Each thread's LDT entry is freed when it ends, and the next thread takes
// it: threads one after another never use up the entries. Two threads alive
// at once have two.
TEST_F(ThreadsInDll, ThreadsInSequenceReuseOneLdtEntry) {
    std::uint16_t first = 0;
    onNewThread([&] { first = fsSelector(); });
    for (int n = 0; n < 200; ++n) {
        std::uint16_t selector = 0;
        bool sawOwnBlock = false;
        onNewThread([&] {
            selector = fsSelector();
            sawOwnBlock = threadWord_(kSelf) ==
                          reinterpret_cast<std::uintptr_t>(pe::ThreadEnvironment::current());
        });
        ASSERT_TRUE(sawOwnBlock) << "thread " << n;
        ASSERT_EQ(selector, first) << "thread " << n;
    }
    std::uint16_t outer = 0;
    std::uint16_t inner = 0;
    onNewThread([&] {
        outer = fsSelector();
        onNewThread([&] { inner = fsSelector(); });
    });
    EXPECT_EQ(outer, first);
    EXPECT_NE(inner, outer);
    EXPECT_NE(fsSelector(), first);  // the loading thread's own
}

// Unloading a module frees every live thread's copy of its TLS template,
// at once, not only when another module takes its slot: a host that loads
// and unloads a plug-in over and over on one long-lived thread, while another
// thread holds its environment, is back at the same heap after each unload,
// having been given back at least both threads' copies. The synthetic image
// has no C runtime to allocate anything of its own; its zero fill is made
// larger than any of the loader's other blocks, and than the block sizes
// the C library keeps in its per-thread caches, so each copy shows in the
// count as it is freed.
TEST(TlsCopies, UnloadFreesEveryLiveThreadsCopy) {
    constexpr std::uint32_t kZeroFill = 64 * 1024;
    constexpr std::size_t kRounds = 20;
    TestImage image;
    image.putAtRva(TestImage::kTlsDirectory + 16, kZeroFill);  // the directory's SizeOfZeroFill
    const auto heapInUse = [] { return static_cast<std::int64_t>(mallinfo2().uordblks); };

    std::mutex holderLock;
    std::condition_variable holderChanged;
    bool holderEntered = false;
    bool reloadsDone = false;
    std::thread holder([&] {
        pe::ThreadEnvironment::enter();
        std::unique_lock lock(holderLock);
        holderEntered = true;
        holderChanged.notify_all();
        holderChanged.wait(lock, [&] { return reloadsDone; });
    });
    {
        std::unique_lock lock(holderLock);
        holderChanged.wait(lock, [&] { return holderEntered; });
    }

    // Filled in place: nothing but the loader allocates between the counts.
    std::array<std::int64_t, kRounds> grownAfterUnload{};
    std::array<std::int64_t, kRounds> givenBackAtUnload{};
    std::thread reloader([&] {
        pe::ThreadEnvironment::enter();
        // Warm-up: the loader's first-use allocations, made on this thread.
        for (int round = 0; round < 2; ++round) pe::PeModule::load(image.bytes, "test.dll");
        const std::int64_t level = heapInUse();
        for (std::size_t round = 0; round < kRounds; ++round) {
            auto module = pe::PeModule::load(image.bytes, "test.dll");
            const std::int64_t loaded = heapInUse();
            module.reset();
            const std::int64_t unloaded = heapInUse();
            grownAfterUnload[round] = unloaded - level;
            givenBackAtUnload[round] = loaded - unloaded;
        }
    });
    reloader.join();
    {
        const std::lock_guard lock(holderLock);
        reloadsDone = true;
    }
    holderChanged.notify_all();
    holder.join();

    for (std::size_t round = 0; round < kRounds; ++round) {
        EXPECT_EQ(grownAfterUnload[round], 0) << "round " << round + 1;
        EXPECT_GE(givenBackAtUnload[round], 2 * std::int64_t{kZeroFill}) << "round " << round + 1;
    }
}

}  // namespace
