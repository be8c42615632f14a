// modhost.exe: a plug-in DLL loaded by Windows' own loader (LoadLibrary),
// its exports found with GetProcAddress, as a host on Windows finds them,
// and its heap counted through its import table (ImportTableHeap.h).
#include <memory>
#include <string>
#include <utility>

#include <windows.h>

#include "loading/ImportTableHeap.h"
#include "loading/PluginFile.h"
#include "loading/SharedObjectPlugin.h"
#include "loading/WindowsDllPlugin.h"
#include "text/BadInput.h"

using namespace qk;

namespace {

// The system's message for an error code, without its line break.
std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length == 0 ? "error " + std::to_string(code) : std::string(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// GetProcAddress answers a generic function pointer; the export is a
// function of known type.
template <typename Function>
Function findExport(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class LoadLibraryPlugin final : public Plugin {
public:
    explicit LoadLibraryPlugin(std::string path) : Plugin(std::move(path)) {
        // LOAD_WITH_ALTERED_SEARCH_PATH: the DLL's own folder is searched for
        // what it imports, as for a host that loads it by its full path.
        module_ = LoadLibraryExA(this->path().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module_ == nullptr) {
            throw BadInput(this->path() + ": cannot load: " + systemMessage(GetLastError()));
        }
        setExports(findExport<GetModulePropertiesFunction>(module_, kGetModulePropertiesName),
                   findExport<MakeModuleFunction>(module_, kMakeModuleName));
        countHeapThroughImports(module_);
    }
    ~LoadLibraryPlugin() override { FreeLibrary(module_); }

    // Its heap is counted through its imports of msvcrt.dll's functions.
    bool allocatesThroughLoader() const override { return true; }

private:
    HMODULE module_ = nullptr;
};

}  // namespace

bool loadsWindowsDlls() {
    return true;
}

std::unique_ptr<Plugin> loadWindowsDll(const std::string& path) {
    return std::make_unique<LoadLibraryPlugin>(path);
}

std::unique_ptr<Plugin> loadSharedObject(const std::string& path) {
    throw BadInput(path + ": a shared object; modhost.exe loads Windows DLLs only");
}
