#pragma once

#include <atomic>
#include <cstdint>

#include <malloc.h>

// What a host counts of the heap that plug-in code allocates from: the
// allocations asked for, the bytes in the blocks handed out (the heap's
// block sizes, malloc_usable_size or msvcrt's _msize) and, on request, one
// allocation that fails. modhost's allocation functions count a
// shared-object plug-in's heap with one, the PE loader's msvcrt functions a
// DLL's, and modhost.exe's functions that a DLL's imports are pointed at
// (ImportTableHeap.cpp) a DLL's under Windows. Lock-free and
// allocation-free, and constant-initialized, so that an allocator may use
// it before main.
class HeapCounter {
public:
    constexpr HeapCounter() = default;
    HeapCounter(const HeapCounter&) = delete;
    HeapCounter& operator=(const HeapCounter&) = delete;

    // Counts one allocation; true when it is the one to fail.
    bool countAndFail() {
        const std::uint64_t number = allocationCount_.fetch_add(1) + 1;
        if (number != failingAllocation_.load()) return false;
        failureHappened_ = true;
        return true;
    }

    // A block handed out (null: none), and so held until released.
    void* taken(void* block) {
        bytesHeld_ += blockSize(block);
        return block;
    }
    void released(void* block) { bytesHeld_ -= blockSize(block); }
    // A block resized from one of `before` bytes to `moved` (null: freed, or
    // not moved when the resize failed and `shrunkToNothing` is false).
    void resized(std::int64_t before, void* moved, bool shrunkToNothing) {
        if (moved != nullptr || shrunkToNothing) bytesHeld_ += blockSize(moved) - before;
    }

    // Bytes in the blocks handed out and not yet released since the last reset.
    std::int64_t bytesInUse() const { return bytesHeld_.load(); }
    // Allocations asked for since the last reset, the failed ones included.
    std::uint64_t allocations() const { return allocationCount_.load(); }
    // The k-th allocation from now on (k >= 1) answers null; 0 disarms.
    void failAllocation(std::uint64_t k) {
        failureHappened_ = false;
        failingAllocation_ = k == 0 ? 0 : allocationCount_.load() + k;
    }
    // Whether the armed allocation was asked for, and so failed.
    bool failed() const { return failureHappened_.load(); }
    // Counts start again from zero, no failure armed.
    void reset() {
        failingAllocation_ = 0;
        failureHappened_ = false;
        bytesHeld_ = 0;
        allocationCount_ = 0;
    }

    static std::int64_t blockSize(void* block) {
        if (block == nullptr) return 0;
#ifdef _WIN32
        return static_cast<std::int64_t>(_msize(block));
#else
        return static_cast<std::int64_t>(malloc_usable_size(block));
#endif
    }

private:
    std::atomic<std::int64_t> bytesHeld_{0};
    std::atomic<std::uint64_t> allocationCount_{0};
    std::atomic<std::uint64_t> failingAllocation_{0};  // its number; 0: none fails
    std::atomic<bool> failureHappened_{false};
};
