// A converter plug-in's module: the strings of its definition, its shared
// DSP-side Module and the GUI-side GuiModule.
#include <new>

#include "GuiModule.h"
#include "Module.h"
#include "ModuleDefinition.h"
#include "PluginModule.h"

namespace {

// Null when memory runs out; nothrow, so that this holds in a plug-in built
// without exceptions too.
DspInstanceRecord* createDsp(HostCallback callback, HostValue hostValue) {
    auto* module = new (std::nothrow) Module(callback, hostValue);
    return module == nullptr ? nullptr : &module->record;
}

GuiInstanceRecord* createGui(HostCallback callback, HostValue hostValue) {
    auto* module = new (std::nothrow) GuiModule(callback, hostValue);
    return module == nullptr ? nullptr : &module->record;
}

}  // namespace

PluginModule pluginModule() {
    const ModuleDefinition& definition = moduleDefinition();
    return PluginModule{definition.displayName, definition.identifier, definition.aboutText,
                        &createDsp, &createGui};
}
