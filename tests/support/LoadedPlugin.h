#pragma once

#include <cstdint>
#include <string>

#include <qk/binary/PluginExports.h>

// A plug-in shared object opened with dlopen, as a host opens it: only its
// two exports are looked up. Closed again when this object ends.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const std::string& path);
    ~LoadedPlugin();
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }

    // The two exports, called as a host calls them (InterfaceCalls.h).
    std::int32_t getModuleProperties(std::int32_t index, qk::ModuleDescription* description) const;
    void* makeModule(std::int32_t index, std::int32_t instanceType, qk::HostCallback callback,
                     qk::HostValue hostValue) const;

    // How many pins the module has: the pins its DSP side describes with DSP
    // opcode 6, from 0 up to the first it answers 0 for (at most kMaxPins).
    // Asked of a DSP instance made without a callback, and closed again;
    // -1 when makeModule gives none.
    static constexpr std::int32_t kMaxPins = 256;
    std::int32_t pinCount() const;

private:
    qk::GetModulePropertiesFunction getModuleProperties_ = nullptr;  // ordinal 1
    qk::MakeModuleFunction makeModule_ = nullptr;                    // ordinal 2
    void* handle_ = nullptr;
    std::string error_;
};

// Where the plug-ins of this build are: $QK_PLUGIN_DIR/<name>.so.
std::string pluginPath(const std::string& name);
