/// \file
/// What a plug-in gives its entry points.
#pragma once

#include <qk/binary/DspInstanceRecord.h>
#include <qk/binary/GuiInstanceRecord.h>
#include <qk/binary/HostCallback.h>

namespace qk {

/// What a plug-in gives its entry points: the description of its one module
/// and the two ways to create an instance of it. The entry code is the same
/// in every plug-in; what differs is pluginModule().
struct PluginModule {
    const char* displayName;  ///< static 8-bit text
    const char* identifier;   ///< static 8-bit text
    const char* aboutText;    ///< lines joined by single line feeds, none after the last
    ///@{
    /// Allocate and construct an instance, answering the address of its
    /// record, or null when memory runs out (allocate with new (std::nothrow):
    /// a plug-in built without exceptions has no other way to see it).
    /// Whatever they throw stops at makeModule, which answers null
    /// (ExceptionBarrier.h).
    DspInstanceRecord* (*createDsp)(HostCallback callback, HostValue hostValue);
    GuiInstanceRecord* (*createGui)(HostCallback callback, HostValue hostValue);
    ///@}
};

/// Defined exactly once in each plug-in: the assembly that qk_add_plugin
/// writes from the plug-in's DSP and GUI classes (assemblePluginModule in
/// PluginAssembly.h). Built on each call: the library keeps no state of its
/// own, so any thread may call it, also several at once.
PluginModule pluginModule();

}  // namespace qk
