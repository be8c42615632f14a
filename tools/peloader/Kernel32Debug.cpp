// KERNEL32's debug output: a DLL's message to a debugger, handed to the host.
#include <atomic>

#include "DebugOutput.h"
#include "Shim.h"

namespace pe {
namespace {

std::atomic<DebugOutputHandler> debugOutputHandler{nullptr};

[[gnu::stdcall, gnu::force_align_arg_pointer]] void OutputDebugStringA(const char* message) {
    const DebugOutputHandler handler = debugOutputHandler.load();
    if (handler != nullptr && message != nullptr) handler(message);
}

const Shim kKernel32DebugShims[] = {
    {"KERNEL32.dll", "OutputDebugStringA", shimAddress(OutputDebugStringA)},
};

}  // namespace

void setDebugOutputHandler(DebugOutputHandler handler) {
    debugOutputHandler.store(handler);
}

std::span<const Shim> kernel32DebugShims() {
    return kKernel32DebugShims;
}

}  // namespace pe
