// msvcrt's heap and 8-bit string functions: the same functions as the
// host's C library with the same 32-bit cdecl interface, reached through
// wrappers that realign the stack (DLL code keeps only 4-byte alignment).
// The heap functions go through DllHeap, which counts what DLL code holds.
#include <cstddef>
#include <cstring>

#include "DllHeap.h"
#include "Shim.h"

namespace pe::msvcrt {
namespace {

// Every block DLL code gets comes from DllHeap, so its count of what DLL code holds only falls
// when the block comes back through the free wrapper below.
[[gnu::cdecl, gnu::force_align_arg_pointer]] void* malloc(std::size_t size) {
    return DllHeap::allocate(size);
}
// The count and the size go to DllHeap::allocateZeroed unmultiplied, so multiplying them and
// zeroing the block are both left to DllHeap.
[[gnu::cdecl, gnu::force_align_arg_pointer]] void* calloc(std::size_t count, std::size_t size) {
    return DllHeap::allocateZeroed(count, size);
}
// The block came from one of these wrappers, since DLL code can reach the heap only through this
// table, so DllHeap::reallocate always sees one of its own blocks.
[[gnu::cdecl, gnu::force_align_arg_pointer]] void* realloc(void* block, std::size_t size) {
    return DllHeap::reallocate(block, size);
}
[[gnu::cdecl, gnu::force_align_arg_pointer]] void free(void* block) {
    DllHeap::release(block);
}

// The const on the result makes no difference to the caller: a 32-bit cdecl function returns a
// pointer in EAX either way, and the same holds for strchr below.
[[gnu::cdecl, gnu::force_align_arg_pointer]] const void* memchr(const void* block, int value,
                                                                std::size_t size) {
    return std::memchr(block, value, size);
}
[[gnu::cdecl, gnu::force_align_arg_pointer]] int memcmp(const void* a, const void* b,
                                                        std::size_t size) {
    return std::memcmp(a, b, size);
}
// Like the standard function, it returns `to`, so DLL code that chains on the result gets its own
// destination pointer back.
[[gnu::cdecl, gnu::force_align_arg_pointer]] void* memcpy(void* to, const void* from,
                                                          std::size_t size) {
    return std::memcpy(to, from, size);
}
[[gnu::cdecl, gnu::force_align_arg_pointer]] void* memmove(void* to, const void* from,
                                                           std::size_t size) {
    return std::memmove(to, from, size);
}
[[gnu::cdecl, gnu::force_align_arg_pointer]] void* memset(void* block, int value,
                                                          std::size_t size) {
    return std::memset(block, value, size);
}

[[gnu::cdecl, gnu::force_align_arg_pointer]] const char* strchr(const char* text, int c) {
    return std::strchr(text, c);
}
[[gnu::cdecl, gnu::force_align_arg_pointer]] int strcmp(const char* a, const char* b) {
    return std::strcmp(a, b);
}
// On this 32-bit host size_t is 32 bits, as msvcrt's is, so the length comes back in the width the
// caller expects.
[[gnu::cdecl, gnu::force_align_arg_pointer]] std::size_t strlen(const char* text) {
    return std::strlen(text);
}
[[gnu::cdecl, gnu::force_align_arg_pointer]] int strncmp(const char* a, const char* b,
                                                         std::size_t count) {
    return std::strncmp(a, b, count);
}

// findShim scans each table from start to end, matching the name exactly and the library without
// regard to case, so the alphabetical order here is only for readers.
const Shim kMsvcrtMemoryShims[] = {
    {"msvcrt.dll", "calloc", shimAddress(calloc)},   {"msvcrt.dll", "free", shimAddress(free)},
    {"msvcrt.dll", "malloc", shimAddress(malloc)},   {"msvcrt.dll", "memchr", shimAddress(memchr)},
    {"msvcrt.dll", "memcmp", shimAddress(memcmp)},   {"msvcrt.dll", "memcpy", shimAddress(memcpy)},
    {"msvcrt.dll", "memmove", shimAddress(memmove)}, {"msvcrt.dll", "memset", shimAddress(memset)},
    {"msvcrt.dll", "realloc", shimAddress(realloc)}, {"msvcrt.dll", "strchr", shimAddress(strchr)},
    {"msvcrt.dll", "strcmp", shimAddress(strcmp)},   {"msvcrt.dll", "strlen", shimAddress(strlen)},
    {"msvcrt.dll", "strncmp", shimAddress(strncmp)},
};

}  // namespace
}  // namespace pe::msvcrt

// The span covers a table with static storage, so the Shim pointers findShim returns from it stay
// valid for the whole process.
std::span<const pe::Shim> pe::msvcrtMemoryShims() {
    return msvcrt::kMsvcrtMemoryShims;
}
