#include "DllHeap.h"

#include <atomic>
#include <cstdlib>

#include <malloc.h>

namespace pe {
namespace {

std::atomic<std::int64_t> bytesHeld{0};
std::atomic<std::uint64_t> allocationCount{0};
std::atomic<std::uint64_t> failingAllocation{0};  // its number; 0: none fails
std::atomic<bool> failureHappened{false};

// Counts one allocation; true when it is the one to fail.
bool countAndFail() {
    const std::uint64_t number = allocationCount.fetch_add(1) + 1;
    if (number != failingAllocation.load()) return false;
    failureHappened = true;
    return true;
}

std::int64_t blockSize(void* block) {
    return block == nullptr ? 0 : static_cast<std::int64_t>(malloc_usable_size(block));
}

void* taken(void* block) {
    bytesHeld += blockSize(block);
    return block;
}

}  // namespace

void* DllHeap::allocate(std::size_t size) {
    return countAndFail() ? nullptr : taken(std::malloc(size));
}

void* DllHeap::allocateZeroed(std::size_t count, std::size_t size) {
    return countAndFail() ? nullptr : taken(std::calloc(count, size));
}

void* DllHeap::reallocate(void* block, std::size_t size) {
    // realloc(block, 0) frees the block: no allocation to fail.
    if (size != 0 && countAndFail()) return nullptr;
    const std::int64_t before = blockSize(block);
    void* moved = std::realloc(block, size);
    if (moved != nullptr || size == 0) bytesHeld += blockSize(moved) - before;
    return moved;
}

void DllHeap::release(void* block) {
    bytesHeld -= blockSize(block);
    std::free(block);
}

std::int64_t DllHeap::bytesInUse() {
    return bytesHeld.load();
}

std::uint64_t DllHeap::allocations() {
    return allocationCount.load();
}

void DllHeap::failAllocation(std::uint64_t k) {
    failureHappened = false;
    failingAllocation = k == 0 ? 0 : allocationCount.load() + k;
}

bool DllHeap::failed() {
    return failureHappened.load();
}

void DllHeap::reset() {
    failingAllocation = 0;
    failureHappened = false;
    bytesHeld = 0;
    allocationCount = 0;
}

}  // namespace pe
