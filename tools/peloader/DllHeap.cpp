/*
 * Serves DLL allocations from the host's C library through one process-wide HeapCounter. allocate
 * and allocateZeroed ask the counter first and return null without calling the library when it
 * arms a failure; reallocate and release report block sizes to it around the library call.
 */
#include "DllHeap.h"

#include <cstdlib>

#include "HeapCounter.h"

namespace pe {
namespace {

// constinit gives the counter static initialization, so allocations made during any dynamic
// initialization find it ready.
constinit HeapCounter counter;

}  // namespace

void* DllHeap::allocate(std::size_t size) {
    return counter.countAndFail() ? nullptr : counter.taken(std::malloc(size));
}

void* DllHeap::allocateZeroed(std::size_t count, std::size_t size) {
    return counter.countAndFail() ? nullptr : counter.taken(std::calloc(count, size));
}

void* DllHeap::reallocate(void* block, std::size_t size) {
    // realloc(block, 0) frees the block: no allocation to fail.
    if (size != 0 && counter.countAndFail()) return nullptr;
    const std::int64_t before = HeapCounter::blockSize(block);
    void* moved = std::realloc(block, size);
    counter.resized(before, moved, size == 0);
    return moved;
}

void DllHeap::release(void* block) {
    counter.released(block);
    std::free(block);
}

std::int64_t DllHeap::bytesInUse() {
    return counter.bytesInUse();
}

std::uint64_t DllHeap::allocations() {
    return counter.allocations();
}

void DllHeap::failAllocation(std::uint64_t k) {
    counter.failAllocation(k);
}

bool DllHeap::failed() {
    return counter.failed();
}

void DllHeap::reset() {
    counter.reset();
}

}  // namespace pe
