#pragma once

#include <cstddef>
#include <cstdint>

namespace pe {

// The heap that loaded DLLs' code allocates from: msvcrt's malloc, calloc,
// realloc and free (operator new and delete of a mingw DLL come down to
// them) are these functions, which serve every block from the host's C
// library and count what they hand out, so that a host can see what DLL
// code holds and make one of its allocations fail. The counts are the
// process's, shared by every loaded DLL; sizes are the heap's block sizes
// (malloc_usable_size).
class DllHeap {
public:
    static void* allocate(std::size_t size);
    static void* allocateZeroed(std::size_t count, std::size_t size);
    static void* reallocate(void* block, std::size_t size);
    static void release(void* block);

    // Bytes in the blocks handed out and not yet freed since the last reset.
    static std::int64_t bytesInUse();
    // Allocations asked for since the last reset, the failed ones included.
    static std::uint64_t allocations();
    // The k-th allocation from now on (k >= 1) answers null; 0 disarms.
    static void failAllocation(std::uint64_t k);
    // Whether the armed allocation was asked for, and so failed.
    static bool failed();
    // Counts start again from zero, no failure armed.
    static void reset();
};

}  // namespace pe
