#include "loading/ImportTableHeap.h"

#include <array>
#include <cstdlib>

#include "HeapCounter.h"
#include "loading/WindowsDllPlugin.h"

namespace {

constinit HeapCounter counter;

void* __cdecl countedMalloc(std::size_t size) {
    return counter.countAndFail() ? nullptr : counter.taken(std::malloc(size));
}

void* __cdecl countedCalloc(std::size_t count, std::size_t size) {
    return counter.countAndFail() ? nullptr : counter.taken(std::calloc(count, size));
}

void* __cdecl countedRealloc(void* block, std::size_t size) {
    // realloc(block, 0) frees the block: no allocation to fail.
    if (size != 0 && counter.countAndFail()) return nullptr;
    const std::int64_t before = HeapCounter::blockSize(block);
    void* moved = std::realloc(block, size);
    counter.resized(before, moved, size == 0);
    return moved;
}

void __cdecl countedFree(void* block) {
    counter.released(block);
    std::free(block);
}

struct Redirection {
    const char* name;  // msvcrt.dll's export
    void* counting;    // modhost.exe's function that counts and forwards
};

// The entries point at code; their values are compared and written as addresses.
template <typename Function>
void* address(Function function) {
    return reinterpret_cast<void*>(function);
}

// Writes one entry of the import table, whose page the loader may have made read-only.
void pointEntry(void** entry, void* function) {
    DWORD protection = 0;
    if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) return;
    *entry = function;
    VirtualProtect(entry, sizeof *entry, protection, &protection);
}

}  // namespace

int countHeapThroughImports(HMODULE module) {
    const HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    if (runtime == nullptr) return 0;  // the DLL imports nothing from it
    const std::array<Redirection, 4> redirections = {
        Redirection{"malloc", address(countedMalloc)},
        Redirection{"calloc", address(countedCalloc)},
        Redirection{"realloc", address(countedRealloc)},
        Redirection{"free", address(countedFree)},
    };
    std::array<void*, 4> originals{};
    for (std::size_t i = 0; i < redirections.size(); ++i) {
        originals[i] = address(GetProcAddress(runtime, redirections[i].name));
    }

    auto* const base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return 0;
    // Whatever name a descriptor gives, an entry that holds the address of
    // msvcrt.dll's function is an import of it: the loader resolved it so.
    int pointed = 0;
    for (auto* descriptor =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        for (auto** entry = reinterpret_cast<void**>(base + descriptor->FirstThunk);
             *entry != nullptr; ++entry) {
            for (std::size_t i = 0; i < redirections.size(); ++i) {
                if (originals[i] != nullptr && *entry == originals[i]) {
                    pointEntry(entry, redirections[i].counting);
                    ++pointed;
                }
            }
        }
    }
    return pointed;
}

namespace loader_heap {

void reset() {
    counter.reset();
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

}  // namespace loader_heap
