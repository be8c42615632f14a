/// \file
/// A pin's index, found by its name in the pin table at compile time.
/// Module code names a pin by the name its row has in the plug-in's pin
/// table, and nowhere else:
///
///     accessPin(qk::pinIndex<kPins, "Out">).writeInt(1);
///
/// where kPins is the plug-in's table (a constexpr std::array of PinRow, in a
/// header of the plug-in's own that its definition and its GUI side both
/// include). A name that no row has, or that two rows have, stops the build;
/// the compiler's message names the pin, in the template argument of
/// pinNameNotInTable or pinNameInTableTwice. Compile time only: nothing here
/// reaches the binary.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qk {

/// A pin's name as a template argument: the text with its terminator.
template <std::size_t Size>
struct PinName {
    char text[Size]{};  ///< the name, zero-terminated

    /// From the literal that names the pin.
    consteval PinName(const char (&name)[Size]) {
        for (std::size_t i = 0; i < Size; ++i) text[i] = name[i];
    }
};

/// Not constant expressions: reaching one while a pin is looked up stops the
/// build, and the compiler names it with its template argument, the pin's
/// name.
///@{
template <PinName Name>
void pinNameNotInTable() {}
template <PinName Name>
void pinNameInTableTwice() {}
///@}

namespace detail {

// Whether a row's name is `name`; a row without a name has none. `name` is a
// PinName's text, never null, and is not compared with null: under gcc's
// UndefinedBehaviorSanitizer (an author's debug preset) that comparison of a
// template argument's address is no constant expression, and the lookup
// would stop the build.
constexpr bool samePinName(const char* rowName, const char* name) {
    if (rowName == nullptr) return false;
    while (*rowName != 0 && *rowName == *name) {
        ++rowName;
        ++name;
    }
    return *rowName == *name;
}

template <const auto& Table, PinName Name>
consteval std::int32_t findPin() {
    std::int32_t found = -1;
    for (std::size_t row = 0; row < Table.size(); ++row) {
        if (!samePinName(Table[row].name, Name.text)) continue;
        if (found >= 0) pinNameInTableTwice<Name>();
        found = static_cast<std::int32_t>(row);
    }
    if (found < 0) pinNameNotInTable<Name>();
    return found;
}

}  // namespace detail

/// The index of the row of `Table` named `Name`: the pin's index wherever
/// one is taken (accessPin, pinAt, case labels, comparisons). Table: a
/// constexpr std::array of PinRow (or of any row with a `name`).
template <const auto& Table, PinName Name>
inline constexpr std::int32_t pinIndex = detail::findPin<Table, Name>();

}  // namespace qk
