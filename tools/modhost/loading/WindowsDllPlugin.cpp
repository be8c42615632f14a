// The 32-bit x86 Linux build: Windows DLLs run through the PE loader.
#include "loading/WindowsDllPlugin.h"

#include <stdexcept>
#include <string_view>
#include <utility>

#include <qk/ExceptionBarrier.h>

#include "DebugOutput.h"
#include "DllHeap.h"
#include "PeError.h"
#include "PeModule.h"
#include "ThreadEnvironment.h"
#include "loading/StoppedExceptions.h"
#include "text/BadInput.h"

using namespace qk;

namespace {

// The loader answers an untyped address; the export is a function of known type.
template <typename Function>
Function findExport(const pe::PeModule& module, const char* name) {
    return reinterpret_cast<Function>(module.findExport(name));
}

// A DLL's debug messages: the layer's reports of a stopped exception are
// received; other messages are the plug-in's own business.
void receiveDebugOutput(const char* message) {
    const std::string_view text(message);
    if (!text.starts_with(kStoppedExceptionMark)) return;
    receiveStoppedException(message + kStoppedExceptionMark.size());
}

}  // namespace

WindowsDllPlugin::WindowsDllPlugin(std::string path) : Plugin(std::move(path)) {
    pe::setDebugOutputHandler(&receiveDebugOutput);
    try {
        module_ = pe::PeModule::load(this->path());
    } catch (const pe::PeError& error) {
        throw BadInput(this->path() + ": " + error.what());
    }
    setExports(findExport<GetModulePropertiesFunction>(*module_, kGetModulePropertiesName),
               findExport<MakeModuleFunction>(*module_, kMakeModuleName));
}

WindowsDllPlugin::~WindowsDllPlugin() = default;

void WindowsDllPlugin::enterThread() const {
    try {
        pe::ThreadEnvironment::enter();
    } catch (const pe::PeError& error) {
        throw std::runtime_error(path() + ": " + error.what());
    }
}

bool loadsWindowsDlls() {
    return true;
}

std::unique_ptr<Plugin> loadWindowsDll(const std::string& path) {
    return std::make_unique<WindowsDllPlugin>(path);
}

namespace loader_heap {
void reset() {
    pe::DllHeap::reset();
}
std::int64_t bytesInUse() {
    return pe::DllHeap::bytesInUse();
}
std::uint64_t allocations() {
    return pe::DllHeap::allocations();
}
void failAllocation(std::uint64_t k) {
    pe::DllHeap::failAllocation(k);
}
bool failed() {
    return pe::DllHeap::failed();
}
}  // namespace loader_heap
