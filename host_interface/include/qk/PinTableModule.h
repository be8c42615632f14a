/// \file
/// A DSP side that only describes a pin table.
#pragma once

#include <cstdint>
#include <span>

#include <qk/ModuleDefinition.h>
#include <qk/PinRow.h>
#include <qk/SEModule_base.h>

namespace qk {

/// A DSP-side module that describes its pins from a pin table and does
/// nothing else: the whole DSP side of a module whose pins are all served on
/// the GUI side (PinFlags::GuiSide), named as `DSP qk::PinTableModule` in the
/// plug-in's qk_add_plugin. Derive from it to add DSP behaviour (the
/// converters' Module sends the host a notice after open); the pin
/// descriptions stay the table's.
class PinTableModule : public SEModule_base {
public:
    /// Describes the pins of the plug-in's moduleDefinition(): the constructor
    /// the plug-in assembly calls.
    PinTableModule(HostCallback hostCallback, HostValue hostValue)
        : PinTableModule(hostCallback, hostValue, moduleDefinition().pins) {}
    /// Describes the pins of `pinTable`, which must outlive the instance.
    PinTableModule(HostCallback hostCallback, HostValue hostValue, std::span<const PinRow> pinTable)
        : SEModule_base(hostCallback, hostValue), pinTable_(pinTable) {}
    /// Releases nothing of its own: the table is not the instance's.
    ~PinTableModule() override = default;

protected:
    /// Row `index` of the table (see describePinFromTable). Thread: the
    /// instance's caller (SEModule_base.h).
    bool describePin(std::int32_t index, PinDescription* description) override;

private:
    std::span<const PinRow> pinTable_;
};

/// Writes row `index` of `pinTable` into the description and answers true, or
/// answers false and writes nothing when there is no such row (negative
/// indexes included). Only direction, datatype, name, flags and, for a row
/// that has one, the list text are written: the value pointer, the reserved
/// words and a list text the row lacks keep what the caller put there.
bool describePinFromTable(std::span<const PinRow> pinTable, std::int32_t index,
                          PinDescription* description);

}  // namespace qk
