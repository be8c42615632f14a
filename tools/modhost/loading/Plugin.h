#pragma once

#include <memory>
#include <string>
#include <utility>

#include <qk/binary/PluginExports.h>

// A loaded plug-in as modhost sees it: the addresses of its two exports.
// How the file was loaded is the derived class's business: a shared object
// through dlopen, or a Windows DLL through our PE loader (32-bit build); it
// loads the file in its constructor, finds the exports, and unloads the file
// in its destructor. The plug-in stays loaded as long as the object lives,
// so every record and text it hands out must be dropped before it.
class Plugin {
public:
    virtual ~Plugin() = default;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Null when the plug-in does not export the function.
    qk::GetModulePropertiesFunction getModuleProperties() const { return getModuleProperties_; }
    qk::MakeModuleFunction makeModule() const { return makeModule_; }

    // Whether its code allocates through the PE loader's heap (a Windows
    // DLL) rather than the process's malloc (see PluginHeap).
    virtual bool allocatesThroughLoader() const { return false; }

    // Readies the calling thread to run the plug-in's code: every thread but
    // the one that loaded it calls this before its first call into the
    // plug-in. A DLL's thread gets its thread environment here (and each
    // loaded DLL its DLL_THREAD_ATTACH); a shared object needs nothing.
    // Throws std::runtime_error when the thread cannot be readied.
    virtual void enterThread() const {}

    // The file the plug-in was loaded from, as the user named it.
    const std::string& path() const { return path_; }

protected:
    explicit Plugin(std::string path) : path_(std::move(path)) {}

    // The exports, as the derived class's loader found them (null: missing).
    void setExports(qk::GetModulePropertiesFunction properties, qk::MakeModuleFunction make) {
        getModuleProperties_ = properties;
        makeModule_ = make;
    }

private:
    std::string path_;
    qk::GetModulePropertiesFunction getModuleProperties_ = nullptr;
    qk::MakeModuleFunction makeModule_ = nullptr;
};

// Loads the plug-in in `path`, choosing the loader by the file's header.
// Throws BadInput, with a message naming the file and the problem, for a
// missing or unreadable file, a file of no format modhost loads, or one that
// the platform's loader refuses. A plug-in that lacks an export loads; see
// requireExports.
std::unique_ptr<Plugin> loadPlugin(const std::string& path);

// Throws BadInput unless the plug-in exports both functions.
void requireExports(const Plugin& plugin);
