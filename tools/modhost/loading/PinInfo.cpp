/*
 * Answers questions about a pin description copied from the plug-in: its kind by datatype code,
 * its list labels and its display name. It also gives the names describe prints for direction,
 * datatype and flag codes. Datatypes and flags are named from small tables of code and name pairs;
 * a code not found there gets nullopt, and an unknown flag bit gets its hex text.
 */
#include "loading/PinInfo.h"

#include <array>
#include <cstdio>

#include <qk/binary/PinDescription.h>

#include "text/HexText.h"

using namespace qk;

namespace {

template <typename Code>
struct CodeName {
    Code code;
    const char* name;
};

constexpr std::array<CodeName<PinDatatype>, 5> kDatatypeNames = {{
    {PinDatatype::Enum16, "Enum16"},
    {PinDatatype::Bool8, "Bool8"},
    {PinDatatype::HostWord32, "HostWord32"},
    {PinDatatype::Float32, "Float32"},
    {PinDatatype::Int32, "Int32"},
}};

constexpr std::array<CodeName<PinFlags>, 3> kFlagNames = {{
    {PinFlags::RepeatLast, "RepeatLast"},
    {PinFlags::GuiSide, "GuiSide"},
    {PinFlags::AlsoDsp, "AlsoDsp"},
}};

}  // namespace

// Every described field but the index is compared, so the same pin found at two positions still
// matches.
bool PinInfo::describesSamePin(const PinInfo& other) const {
    return name == other.name && direction == other.direction && datatype == other.datatype &&
           listText == other.listText && flags == other.flags;
}

bool PinInfo::isList() const {
    return datatype == static_cast<std::int32_t>(PinDatatype::Enum16);
}
bool PinInfo::isBool() const {
    return datatype == static_cast<std::int32_t>(PinDatatype::Bool8);
}
bool PinInfo::isFloat() const {
    return datatype == static_cast<std::int32_t>(PinDatatype::Float32);
}

ListLabels PinInfo::labels() const {
    // A list text on a pin of another datatype is ignored, as is a list pin given no text.
    if (!isList() || !listText) return {};
    return readListText(*listText);
}

std::string PinInfo::displayName() const {
    return name ? *name : "pin " + std::to_string(index);
}

std::string pinNameAt(const std::vector<PinInfo>& pins, std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < pins.size()) {
        return pins[static_cast<std::size_t>(index)].displayName();
    }
    return "pin " + std::to_string(index);
}

std::optional<std::string> directionName(std::int32_t direction) {
    switch (static_cast<PinDirection>(direction)) {
        case PinDirection::In:
            return "In";
        case PinDirection::Out:
            return "Out";
    }
    return std::nullopt;
}

std::optional<std::string> datatypeName(std::int32_t datatype) {
    for (const auto& entry : kDatatypeNames) {
        if (static_cast<std::int32_t>(entry.code) == datatype) return entry.name;
    }
    return std::nullopt;
}

std::vector<std::string> flagNames(std::uint32_t flags) {
    std::vector<std::string> names;
    for (const auto& entry : kFlagNames) {
        if (hasFlag(flags, entry.code)) {
            names.emplace_back(entry.name);
            // Clearing each named bit leaves only the unknown bits for the loop below; for
            // example, RepeatLast plus one unknown bit yields "RepeatLast", then that bit in hex.
            flags &= ~toWord(entry.code);
        }
    }
    // Walks the bits upward and stops once none is left, so unknown bits come out lowest first and
    // the loop never runs past the highest set bit.
    for (std::uint32_t bit = 1; flags != 0; bit <<= 1) {
        if ((flags & bit) != 0) {
            names.push_back(hexText(bit));
            flags &= ~bit;
        }
    }
    return names;
}
