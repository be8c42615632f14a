/// \file
/// Pin index constants that the build checks against the pin table. Module
/// code names pins by index (`accessPin(kOut)`); each constant carries the name
/// of the row it stands for, and the plug-in's definition checks them all:
///
///     inline constexpr PinIndex<"Out"> kOut{2};
///     static_assert(pinIndicesMatch<kPins, kMode, kInvert, kOut>());
///
/// A constant whose row has another name (or that is past the table), and a
/// row that no constant names, stop the build; the compiler's message names
/// the pin, in the template argument of pinConstantNamesAnotherRow or
/// pinRowHasNoConstant. Compile time only: nothing here reaches the binary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

/// A pin's name as a template argument: the text with its terminator.
template <std::size_t Size>
struct PinName {
    char text[Size]{};  ///< the name, zero-terminated

    /// From the literal that names the pin.
    consteval PinName(const char (&name)[Size]) {
        for (std::size_t i = 0; i < Size; ++i) text[i] = name[i];
    }
};

/// A pin's index, typed with the name of its row: converts to the index
/// wherever one is taken (accessPin, case labels, comparisons).
template <PinName Name>
struct PinIndex {
    std::int32_t index;  ///< the row of the pin table that names the pin Name

    /// The index, wherever one is taken.
    constexpr operator std::int32_t() const { return index; }
};

namespace pin_index_detail {

// The longest row name the messages show in full.
inline constexpr std::size_t kShownNameSize = 48;

// A row's name as a template argument, so that the compiler shows it.
struct RowName {
    char text[kShownNameSize]{};  // the name, cut to fit, zero-terminated
};

consteval RowName rowName(const char* name) {
    RowName shown;
    for (std::size_t i = 0; i + 1 < kShownNameSize && name != nullptr && name[i] != 0; ++i) {
        shown.text[i] = name[i];
    }
    return shown;
}

constexpr bool sameText(const char* left, const char* right) {
    if (left == nullptr || right == nullptr) return left == right;
    while (*left != 0 && *left == *right) {
        ++left;
        ++right;
    }
    return *left == *right;
}

}  // namespace pin_index_detail

/// Not constant expressions: reaching one in the check stops the build, and
/// the compiler names it with its template argument, the pin's name.
///@{
template <PinName Name>
void pinConstantNamesAnotherRow() {}
template <pin_index_detail::RowName Name>
void pinRowHasNoConstant() {}
///@}

namespace pin_index_detail {

template <const auto& Table, PinName Name>
constexpr void checkConstant(PinIndex<Name> constant) {
    const bool inTable =
        constant.index >= 0 && static_cast<std::size_t>(constant.index) < Table.size();
    if (!inTable || !sameText(Table[static_cast<std::size_t>(constant.index)].name, Name.text)) {
        pinConstantNamesAnotherRow<Name>();
    }
}

template <const auto& Table, std::size_t Row, auto... Constants>
constexpr void checkRowIsNamed() {
    if (((static_cast<std::size_t>(Constants.index) != Row) && ...)) {
        pinRowHasNoConstant<rowName(Table[Row].name)>();
    }
}

}  // namespace pin_index_detail

/// True when every constant names the row at its index and every row of the
/// table has a constant; otherwise not a constant expression (see above).
/// Table: a constexpr std::array of PinRow (or of any row with a `name`).
template <const auto& Table, auto... Constants>
consteval bool pinIndicesMatch() {
    (pin_index_detail::checkConstant<Table>(Constants), ...);
    [&]<std::size_t... Rows>(std::index_sequence<Rows...>) {
        (pin_index_detail::checkRowIsNamed<Table, Rows, Constants...>(), ...);
    }
    (std::make_index_sequence<Table.size()>());
    return true;
}
