/// \file
/// What a plug-in says about its one module: its strings and its pin table.
#pragma once

#include <span>

#include <qk/PinRow.h>

namespace qk {

/// What a plug-in says about its one module: the three strings the host shows
/// (getModuleProperties) and the pin table its DSP side reports
/// (PinTableModule). Everything it points to is static and stays valid while
/// the library is loaded; the host neither frees nor changes it.
///
///     // NamePins.h, which the GUI side includes too (qk::pinIndex)
///     inline constexpr std::array<qk::PinRow, 2> kPins{{
///         {"In", qk::PinDirection::In, qk::PinDatatype::Enum16, "range 0,10",
///          qk::PinFlags::GuiSide},
///         {"Out", qk::PinDirection::Out, qk::PinDatatype::Bool8, nullptr, qk::PinFlags::GuiSide},
///     }};
///     // Name.cpp
///     constexpr qk::ModuleDefinition kDefinition{"Name", "Name 1.0", "About\nversion 1.0", kPins};
///     const qk::ModuleDefinition& qk::moduleDefinition() { return kDefinition; }
struct ModuleDefinition {
    const char* displayName;       ///< static 8-bit text
    const char* identifier;        ///< static 8-bit text, unique among the host's modules
    const char* aboutText;         ///< lines joined by single line feeds, none after the last
    std::span<const PinRow> pins;  ///< pin i is pins[i]
};

/// The plug-in's definition. Each plug-in defines it exactly once, as
/// qk::moduleDefinition(), in the source its qk_add_plugin names as DEFINITION; a plug-in without
/// one does not link. Any thread may call it: it only answers a constant.
const ModuleDefinition& moduleDefinition();

}  // namespace qk
