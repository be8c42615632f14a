/*
 * Answers the host's per-pin description request from a fixed table of pin rows: describePin hands
 * the module's table to describePinFromTable, which checks the index and copies one row into the
 * host's record.
 */
#include <cstddef>

#include <qk/PinTableModule.h>

namespace qk {

bool PinTableModule::describePin(std::int32_t index, PinDescription* description) {
    return describePinFromTable(pinTable_, index, description);
}

bool describePinFromTable(std::span<const PinRow> pinTable, std::int32_t index,
                          PinDescription* description) {
    if (index < 0 || static_cast<std::size_t>(index) >= pinTable.size()) return false;
    const PinRow& row = pinTable[static_cast<std::size_t>(index)];
    description->direction = static_cast<std::int32_t>(row.direction);
    description->datatype = static_cast<std::int32_t>(row.datatype);
    description->name = row.name;
    // A row without list text leaves the record's listText as it was, so callers wanting it empty
    // clear the record first.
    if (row.listText != nullptr) description->listText = row.listText;
    description->flags = toWord(row.flags);
    return true;
}

}  // namespace qk
