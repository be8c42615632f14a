/// \file
/// The list walk: list texts read without exceptions or memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

namespace qk {

/// The walk over a list text that needs no memory and raises nothing: the
/// list utility's form for plug-ins built without exceptions (RUNTIME
/// NO_EXCEPTIONS), and the one implementation under EnumList (EnumList.h),
/// which adds owned texts and exceptions on top.
///
/// A list text names the values an enumeration pin can take. It has one of
/// two forms:
/// - "range", one separator character of any kind, then "low,high": the
///   integers from low to high, both included, each shown in decimal;
/// - anything else: items separated by commas, each "label" or
///   "label=number". An item without a number takes the previous item's value
///   plus 1, and the first one 0. Labels lose their leading and trailing
///   spaces (U+0020 only).
/// Numbers are read like wcstol in base 10, clamped to the 32-bit range.
///
/// The walk reads the text where it lies: the text must outlive the walk and
/// stay unchanged. The only text it cannot walk is exactly "range", which has
/// no room for bounds: over() answers none for it, and the caller decides.
/// Units are char16_t (the host's wide texts) or char (a pin table's 8-bit
/// texts, each byte one unit of the same value, Latin-1).
///
/// The walk: first(); then, while !atEnd(), read index(), value(), text() and
/// call next(). Until the first call of first() the walk stands at its end.
///
///     std::optional<ListWalk> list = ListWalk::over(u"range 0,10");
///     if (!list) return;  // "range" alone
///     for (list->first(); !list->atEnd(); list->next()) use(list->value());
///
/// Thread: any; a walk holds its position, so one object serves one thread at
/// a time, and separate walks share nothing (the text is only read).
template <typename Unit>
class BasicListWalk {
public:
    /// The list text as the walk reads it, where it lies.
    using View = std::basic_string_view<Unit>;

    /// A walk over `listText`, standing at its end; none for exactly "range".
    [[nodiscard]] static std::optional<BasicListWalk> over(View listText) noexcept;

    /// Starts the walk on the first item; at its end when the text yields none.
    void first() noexcept;
    /// Moves the walk to the next item; at its end after the last.
    void next() noexcept;
    /// Whether the walk stands at its end (also before the first first()).
    bool atEnd() const noexcept { return index_ == -1; }

    ///@{
    /// The item the walk stands on: its position from 0 (-1 at the end), the
    /// integer it stands for, and what it shows, its label or a range value in
    /// decimal. The text lies in the list text or, for a range, in the walk:
    /// valid until the walk next moves or ends. After the end, value and text
    /// keep what the step that ended the walk left there (EnumList's current()).
    std::int32_t index() const noexcept { return index_; }
    std::int32_t value() const noexcept { return value_; }
    View text() const noexcept;
    ///@}

    /// Range form: |high - low| + 1, at most 2147483647; a range written high
    /// bound first yields no item but counts the same. Plain form: 1 plus the
    /// commas after the first character, so it differs from the items a walk
    /// yields for the empty text (1, none), a trailing comma (counted, no
    /// item) and a leading comma (not counted, an empty item).
    std::int32_t count() const noexcept;

    ///@{
    /// Both walk from the first item and stop on the earliest match, leaving
    /// the walk there; without a match the walk is left at its end.
    bool findValue(std::int32_t value) noexcept;
    bool findIndex(std::int32_t index) noexcept;
    ///@}

    /// The same walk over the same text at another address: for an owner of
    /// the text that copies it (EnumList).
    void retarget(View listText) noexcept { listText_ = listText; }

private:
    /// "-2147483648" is the longest value a range shows.
    static constexpr std::size_t kNumberCapacity = 11;

    explicit BasicListWalk(View listText) noexcept : listText_(listText) {}
    void nextInRange() noexcept;
    void nextInPlain() noexcept;
    void showNumber(std::int32_t number) noexcept;
    void showLabel(const Unit* begin, const Unit* end) noexcept;
    std::size_t scanSize() const noexcept;

    View listText_;               ///< the text walked, not owned
    bool isRange_ = false;        ///< the text has the range form
    std::int32_t low_ = 0;        ///< range: the low bound; plain: where the next item begins
    std::int32_t high_ = 0;       ///< range: the high bound; plain: unused
    std::int32_t index_ = -1;     ///< the current item's position; -1 at the end
    std::int32_t value_ = 0;      ///< the current item's value
    bool textIsNumber_ = false;   ///< the text shown is number_, not part of the list text
    std::size_t textBegin_ = 0;   ///< the label's place in the list text
    std::size_t textLength_ = 0;  ///< the label's, or the number's, length
    std::array<Unit, kNumberCapacity> number_{};  ///< a range value in decimal
};

extern template class BasicListWalk<char16_t>;
extern template class BasicListWalk<char>;

using ListWalk = BasicListWalk<char16_t>;      ///< the host's wide list texts
using PinTableListWalk = BasicListWalk<char>;  ///< a pin table's 8-bit list texts

///@{
/// Without exceptions: whether the value names an item of the list text, and
/// the value when it names one, otherwise the first item's value, or 0 when
/// the text yields no item. None for a text that cannot be walked ("range"
/// alone): the caller checks. They allocate nothing. Thread: any.
[[nodiscard]] std::optional<bool> isValueInList(std::nothrow_t, std::u16string_view listText,
                                                std::int32_t value) noexcept;
[[nodiscard]] std::optional<bool> isValueInList(std::nothrow_t, std::string_view listText,
                                                std::int32_t value) noexcept;
[[nodiscard]] std::optional<std::int32_t> sanitiseListValue(std::nothrow_t,
                                                            std::u16string_view listText,
                                                            std::int32_t value) noexcept;
[[nodiscard]] std::optional<std::int32_t> sanitiseListValue(std::nothrow_t,
                                                            std::string_view listText,
                                                            std::int32_t value) noexcept;
///@}

}  // namespace qk
