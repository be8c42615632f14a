#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "loading/Plugin.h"

namespace pe {
class PeModule;
}

// A plug-in built as a Windows DLL (PE32, i386), loaded into this process
// by our own PE loader and reached through its exports, as a Windows host
// reaches it. Only the 32-bit x86 Linux build has the loader.
//
// The DLL's code runs on any thread that has its own thread environment
// from the loader: the loading thread, child processes forked from it, and
// every thread that calls enterThread() first.
class WindowsDllPlugin final : public Plugin {
public:
    // Throws BadInput with the loader's reason when it refuses the file: not
    // a PE image, PE32+, not i386, truncated or inconsistent headers, tables
    // outside the image, DllMain refusing.
    explicit WindowsDllPlugin(std::string path);
    ~WindowsDllPlugin() override;  // DllMain's process detach, then unmapping

    bool allocatesThroughLoader() const override { return true; }
    void enterThread() const override;

private:
    std::unique_ptr<pe::PeModule> module_;
};

// Whether this build of modhost runs Windows DLLs.
bool loadsWindowsDlls();

// The DLL in `path` as a WindowsDllPlugin where this build runs DLLs;
// elsewhere BadInput saying that it loads shared objects only.
std::unique_ptr<Plugin> loadWindowsDll(const std::string& path);

// The heap DLL code allocates from, as the loader counts it: our PE
// loader's msvcrt functions (pe::DllHeap), or, in modhost.exe, the counting
// functions a DLL's imports are pointed at (ImportTableHeap.h). What
// PluginHeap reads for a DLL. Where this build loads no DLL, nothing is
// counted.
namespace loader_heap {
void reset();
std::int64_t bytesInUse();
std::uint64_t allocations();
void failAllocation(std::uint64_t k);
bool failed();
}  // namespace loader_heap
