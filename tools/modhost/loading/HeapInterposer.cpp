// modhost's own malloc family, defined in the executable so that every
// library it loads, a plug-in and its C++ runtime included, allocates
// through them (operator new and delete call malloc and free). Each
// forwards to the C library's allocator; on a thread that runs plug-in
// code while a check watches, it counts the block and may fail on purpose.
//
// Nothing here may allocate: these functions are the allocator.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <malloc.h>

#include "loading/InterposedHeap.h"

extern "C" {
// The C library's allocator under its own names (glibc exports them for
// allocators that wrap it).
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> watching{false};
std::atomic<std::int64_t> bytesHeld{0};
std::atomic<std::uint64_t> allocationCount{0};
std::atomic<std::uint64_t> failingAllocation{0};  // its number; 0: none fails
std::atomic<bool> failureHappened{false};
thread_local int pluginDepth = 0;

bool counting() {
    return pluginDepth > 0 && watching.load(std::memory_order_relaxed);
}

// Counts one allocation; true when it is the one to fail.
bool countAndFail() {
    const std::uint64_t number = allocationCount.fetch_add(1) + 1;
    if (number != failingAllocation.load()) return false;
    failureHappened = true;
    errno = ENOMEM;
    return true;
}

std::int64_t blockSize(void* block) {
    return block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block));
}

void* taken(void* block) {
    bytesHeld += blockSize(block);
    return block;
}

void* alignedBlock(std::size_t alignment, std::size_t size) {
    if (!counting()) return __libc_memalign(alignment, size);
    if (countAndFail()) return nullptr;
    return taken(__libc_memalign(alignment, size));
}

bool isPowerOfTwo(std::size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    if (!counting()) return __libc_malloc(size);
    if (countAndFail()) return nullptr;
    return taken(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    if (!counting()) return __libc_calloc(count, size);
    if (countAndFail()) return nullptr;
    return taken(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) noexcept {
    if (!counting()) return __libc_realloc(block, size);
    // realloc(block, 0) frees the block: no allocation to fail.
    if (size != 0 && countAndFail()) return nullptr;
    const std::int64_t before = blockSize(block);
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr || size == 0) bytesHeld += blockSize(moved) - before;
    return moved;
}

void free(void* block) noexcept {
    if (counting()) bytesHeld -= blockSize(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return alignedBlock(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return alignedBlock(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* block = alignedBlock(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    return alignedBlock(4096, size);
}

}  // extern "C"

namespace interposed_heap {

bool available() {
    return true;
}

void watch(bool on) {
    failingAllocation = 0;
    failureHappened = false;
    bytesHeld = 0;
    allocationCount = 0;
    watching = on;
}

std::int64_t bytesInUse() {
    return bytesHeld.load();
}

std::uint64_t allocations() {
    return allocationCount.load();
}

void failAllocation(std::uint64_t k) {
    failureHappened = false;
    failingAllocation = k == 0 ? 0 : allocationCount.load() + k;
}

bool failed() {
    return failureHappened.load();
}

int& pluginCodeDepth() {
    return pluginDepth;
}

}  // namespace interposed_heap
