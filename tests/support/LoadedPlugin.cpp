/*
 * Opens a plug-in shared object with dlopen, looks up its two exports and calls them only through
 * InterfaceCalls.h, so the calling convention under test is the one used. pinCount makes a
 * throwaway DSP instance to count pins. The handle lives until the destructor closes it.
 */
#include "LoadedPlugin.h"

#include <cstdlib>

#include <dlfcn.h>
#include <qk/binary/PinDescription.h>

#include "InterfaceCalls.h"

using namespace qk;

LoadedPlugin::LoadedPlugin(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so an unresolved import fails here rather than at
    // first call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // The exports stay null and loaded() reports false.
        error_ = dlerror();
        return;
    }
    getModuleProperties_ =
        reinterpret_cast<GetModulePropertiesFunction>(dlsym(handle_, kGetModulePropertiesName));
    makeModule_ = reinterpret_cast<MakeModuleFunction>(dlsym(handle_, kMakeModuleName));
    // The library stays open and loaded() stays true here, so callers must also check error().
    if (getModuleProperties_ == nullptr || makeModule_ == nullptr) error_ = "missing export";
}

std::int32_t LoadedPlugin::getModuleProperties(std::int32_t index,
                                               ModuleDescription* description) const {
    return callGetModuleProperties(getModuleProperties_, index, description);
}

void* LoadedPlugin::makeModule(std::int32_t index, std::int32_t instanceType, HostCallback callback,
                               HostValue hostValue) const {
    return callMakeModule(makeModule_, index, instanceType, callback, hostValue);
}

std::int32_t LoadedPlugin::pinCount() const {
    auto* dsp = static_cast<DspInstanceRecord*>(makeModule(0, 1, nullptr, 0));
    if (dsp == nullptr) return -1;
    std::int32_t count = 0;
    PinDescription description{};
    // One description is reused for every query. A module with three pins answers 1 for 0, 1 and 2
    // and something else for 3, giving 3.
    while (count < kMaxPins && callDspDispatcher(dsp, 6, count, 0, &description, 0.0f) == 1) {
        ++count;
    }
    // Sent whatever count reached, so the instance is closed before returning.
    callDspDispatcher(dsp, 1, 0, 0, nullptr, 0.0f);
    return count;
}

LoadedPlugin::~LoadedPlugin() {
    if (handle_ != nullptr) dlclose(handle_);
}

std::string pluginPath(const std::string& name) {
    const char* directory = std::getenv("QK_PLUGIN_DIR");
    // With QK_PLUGIN_DIR unset and name "Thrower", this gives "plugins/Thrower.so", relative to
    // the working directory.
    return std::string(directory != nullptr ? directory : "plugins") + "/" + name + ".so";
}
