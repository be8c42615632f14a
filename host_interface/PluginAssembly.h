#pragma once

#include <type_traits>

#include "ModuleDefinition.h"
#include "PluginModule.h"
#include "SEGUI_base.h"
#include "SEModule_base.h"

// Assembles a plug-in's module from its definition (moduleDefinition()) and
// its two instance classes:
//
//     PluginModule pluginModule() { return assemblePluginModule<Module, GuiModule>(); }
//
// qk_add_plugin(NAME DEFINITION ... DSP <class> GUI <class>) writes exactly
// this line for a plug-in; nothing is linked in by default. Each class is
// constructed from the host's callback and value (and passes both to its
// base), and makeModule hands the host the address of its embedded record.
// A class that does not fit stops the compilation with a message naming the
// side. Thread: any, also several at once (the exports call it).
template <class DspSide, class GuiSide>
PluginModule assemblePluginModule();

namespace plugin_assembly_detail {

// Allocates an instance and answers its record; std::bad_alloc, and anything
// else the constructor throws, is turned into null by makeModule.
template <class Side>
auto* createInstance(HostCallback callback, HostValue hostValue) {
    return &(new Side(callback, hostValue))->record;
}

}  // namespace plugin_assembly_detail

template <class DspSide, class GuiSide>
PluginModule assemblePluginModule() {
    static_assert(std::is_base_of_v<SEModule_base, DspSide>,
                  "the DSP side of a plug-in derives from SEModule_base (or PinTableModule)");
    static_assert(std::is_base_of_v<SEGUI_base, GuiSide>,
                  "the GUI side of a plug-in derives from SEGUI_base");
    static_assert(std::is_constructible_v<DspSide, HostCallback, HostValue>,
                  "the DSP side is constructed from (HostCallback, HostValue)");
    static_assert(std::is_constructible_v<GuiSide, HostCallback, HostValue>,
                  "the GUI side is constructed from (HostCallback, HostValue)");
    const ModuleDefinition& definition = moduleDefinition();
    return PluginModule{definition.displayName, definition.identifier, definition.aboutText,
                        &plugin_assembly_detail::createInstance<DspSide>,
                        &plugin_assembly_detail::createInstance<GuiSide>};
}
