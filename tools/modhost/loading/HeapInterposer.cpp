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

#include "HeapCounter.h"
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
constinit HeapCounter counter;
thread_local int pluginDepth = 0;

bool counting() {
    return pluginDepth > 0 && watching.load(std::memory_order_relaxed);
}

// Counts one allocation; true when it is the one to fail, with errno set as
// a failed malloc sets it.
bool countAndFail() {
    if (!counter.countAndFail()) return false;
    errno = ENOMEM;
    return true;
}

void* alignedBlock(std::size_t alignment, std::size_t size) {
    if (!counting()) return __libc_memalign(alignment, size);
    if (countAndFail()) return nullptr;
    return counter.taken(__libc_memalign(alignment, size));
}

bool isPowerOfTwo(std::size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    if (!counting()) return __libc_malloc(size);
    if (countAndFail()) return nullptr;
    return counter.taken(__libc_malloc(size));
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    if (!counting()) return __libc_calloc(count, size);
    if (countAndFail()) return nullptr;
    return counter.taken(__libc_calloc(count, size));
}

void* realloc(void* block, std::size_t size) noexcept {
    if (!counting()) return __libc_realloc(block, size);
    // realloc(block, 0) frees the block: no allocation to fail.
    if (size != 0 && countAndFail()) return nullptr;
    const std::int64_t before = HeapCounter::blockSize(block);
    void* moved = __libc_realloc(block, size);
    counter.resized(before, moved, size == 0);
    return moved;
}

void free(void* block) noexcept {
    if (counting()) counter.released(block);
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
    counter.reset();
    watching = on;
}

std::int64_t bytesInUse() {
    return counter.bytesInUse();
}

std::uint64_t allocations() {
    return counter.allocations();
}

void failAllocation(std::uint64_t k) {
    counter.failAllocation(k);
}

bool failed() {
    return counter.failed();
}

int& pluginCodeDepth() {
    return pluginDepth;
}

}  // namespace interposed_heap
