/*
 * Replaces the global operator new and delete so each allocation adds one to a process-wide atomic
 * count, which benchmarks read before and after their loop; memory comes from malloc and goes back
 * through free.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> allocations{0};
}

std::size_t allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

// Every form of operator new and operator new[] ends in these two.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request is passed to malloc as one byte, so malloc's possible null for size 0 is
    // not taken as running out of memory.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
