/// \file
/// How a plug-in is made from its definition and its two instance classes.
#pragma once

#include <new>
#include <type_traits>

#include <qk/ModuleDefinition.h>
#include <qk/PluginModule.h>
#include <qk/SEGUI_base.h>
#include <qk/SEModule_base.h>

namespace qk {

/// \file
/// How a plug-in is made. A plug-in holds one module, described by three parts
/// that its folder's CMakeLists.txt names:
///
///     qk_add_plugin(Threshold DEFINITION Threshold.cpp DSP qk::PinTableModule
///                   GUI ThresholdGui SOURCES ThresholdGui.cpp)
///
/// - DEFINITION: the source that defines qk::moduleDefinition(), the module's
///   strings and pin table (ModuleDefinition.h, PinRow.h, PinDescription.h).
/// - DSP: the DSP-side class, derived from SEModule_base (SEModule_base.h).
///   PinTableModule (PinTableModule.h) serves a module whose pins are all
///   GUI-side pins: it only reports the table.
/// - GUI: the GUI-side class, derived from SEGUI_base (SEGUI_base.h). It
///   overrides onGuiPinChanged, reads the pins it needs and writes the
///   result, each through an accessor of its own (accessPin, GuiPin.h):
///
///       void ThresholdGui::onGuiPinChanged(qk::GuiPin& changed) {
///           constexpr std::int32_t kOpen = qk::pinIndex<kPins, "Open">;
///           if (changed.index() == kOpen) return;
///           accessPin(kOpen).writeInt(
///               accessPin(qk::pinIndex<kPins, "Level">).readInt() >=
///                       accessPin(qk::pinIndex<kPins, "Threshold">).readInt() ? 1 : 0);
///       }
///
///   List pins' texts are read with ListWalk (ListWalk.h), without exceptions
///   or memory, or with EnumList (EnumList.h). No exception the module throws
///   reaches the host (ExceptionBarrier.h): no catch is needed for its sake.
/// Each class is declared in the header named after it. The entry points
/// (PluginExports.h) come with the layer; the host's side of every call is
/// in <qk/binary/...>.

/// Assembles a plug-in's module from its definition (moduleDefinition()) and
/// its two instance classes:
///
///     qk::PluginModule qk::pluginModule() { return assemblePluginModule<Module, GuiModule>(); }
///
/// qk_add_plugin(NAME DEFINITION ... DSP <class> GUI <class>) writes exactly
/// this line for a plug-in; nothing is linked in by default. Each class is
/// constructed from the host's callback and value (and passes both to its
/// base), and makeModule hands the host the address of its embedded record.
/// A class that does not fit stops the compilation with a message naming the
/// side. Thread: any, also several at once (the exports call it).
template <class DspSide, class GuiSide>
PluginModule assemblePluginModule();

namespace detail {

// Makes the instances makeModule hands out: the one piece of module code's
// build that reaches an instance's record (both bases befriend it).
struct InstanceFactory {
    // Allocates an instance and answers its record, or null when memory runs
    // out: the allocation is nothrow, so that a plug-in built without
    // exceptions sees the failure too. In a plug-in built with exceptions,
    // anything else the constructor throws is turned into null by makeModule.
    template <class Side>
    static auto* create(HostCallback callback, HostValue hostValue) {
        Side* const instance = new (std::nothrow) Side(callback, hostValue);
        return instance == nullptr ? nullptr : &instance->record_;
    }
};

}  // namespace detail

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
                        &detail::InstanceFactory::create<DspSide>,
                        &detail::InstanceFactory::create<GuiSide>};
}

}  // namespace qk
