/// \file
/// Definitions behind ListWalk.h, for the layer's own units.
#pragma once

// The definitions of BasicListWalk's members (ListWalk.h) and of the std::nothrow
// free functions' common part, for the two units that instantiate them, one
// for each kind of unit (ListWalk.cpp, PinTableListWalk.cpp): a plug-in links
// the kind it reads and nothing of the other. Not for module code.
#include <algorithm>
#include <cstdint>
#include <limits>

#include <qk/ListWalk.h>

namespace qk {

namespace list_walk_detail {

inline constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr std::string_view rangeKeyword = "range";
// The bounds follow the keyword and one separator character, whatever it is.
inline constexpr std::size_t rangeBoundsStart = rangeKeyword.size() + 1;
inline constexpr int decimal = 10;

// A unit as a wide character: 8-bit units are Latin-1, never negative.
template <typename Unit>
wchar_t widen(Unit unit) {
    if constexpr (sizeof(Unit) == 1) {
        return static_cast<wchar_t>(static_cast<unsigned char>(unit));
    } else {
        return static_cast<wchar_t>(unit);
    }
}

template <typename Unit>
bool hasRangeKeyword(std::basic_string_view<Unit> text) {
    if (text.size() < rangeKeyword.size()) return false;
    for (std::size_t i = 0; i < rangeKeyword.size(); ++i) {
        if (widen(text[i]) != static_cast<wchar_t>(rangeKeyword[i])) return false;
    }
    return true;
}

// value + 1, wrapping from 2147483647 to -2147483648 as 32-bit two's
// complement does. An item without a number after one numbered 2147483647
// thus gets -2147483648: still a value of its own, and the one a host doing
// plain 32-bit arithmetic on the same text arrives at.
inline std::int32_t successor(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// White space as wcstol skips it before a number in the "C" locale: space,
// tab, line feed, vertical tab, form feed and carriage return.
inline bool isWhiteSpace(wchar_t unit) {
    return unit == L' ' || (unit >= L'\t' && unit <= L'\r');
}

inline bool isDigit(wchar_t unit) {
    return unit >= L'0' && unit <= L'9';
}

// The number at the start of `text`, as wcstol reads it in base 10, clamped
// to the 32-bit range: white space skipped, an optional sign, then the
// digits up to the first unit that is no digit (none: 0). Read here rather
// than by the C library, so that a DLL of the small runtime imports nothing
// for it; the magnitude stops growing once it is past the 32-bit range.
template <typename Unit>
std::int32_t readNumber(std::basic_string_view<Unit> text) {
    constexpr std::int64_t kPastRange = std::int64_t{int32Max} + 2;
    std::size_t at = 0;
    while (at < text.size() && isWhiteSpace(widen(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (widen(text[at]) == L'+' || widen(text[at]) == L'-')) {
        negative = widen(text[at++]) == L'-';
    }
    std::int64_t magnitude = 0;
    for (; at < text.size() && isDigit(widen(text[at])); ++at) {
        magnitude = std::min(magnitude * decimal + (widen(text[at]) - L'0'), kPastRange);
    }
    const std::int64_t number = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, int32Min, int32Max));
}

}  // namespace list_walk_detail

template <typename Unit>
std::optional<BasicListWalk<Unit>> BasicListWalk<Unit>::over(View listText) noexcept {
    BasicListWalk walk(listText);
    walk.isRange_ = list_walk_detail::hasRangeKeyword(listText);
    if (!walk.isRange_) {
        // Until first(), next() finds nothing left to read.
        walk.low_ = static_cast<std::int32_t>(walk.scanText().size());
        return walk;
    }
    if (listText.size() < list_walk_detail::rangeBoundsStart) return std::nullopt;  // "range" alone
    const View bounds = listText.substr(list_walk_detail::rangeBoundsStart);
    walk.low_ = list_walk_detail::readNumber(bounds);
    const std::size_t comma = bounds.find(Unit(','));
    // Without a comma there is no high bound: the range is its low bound alone.
    walk.high_ =
        comma == View::npos ? walk.low_ : list_walk_detail::readNumber(bounds.substr(comma + 1));
    return walk;
}

// A range starts on low itself rather than stepping up from low - 1, which
// does not exist when low is the smallest 32-bit value.
template <typename Unit>
void BasicListWalk<Unit>::first() noexcept {
    if (isRange_) {
        index_ = low_ <= high_ ? 0 : -1;
        value_ = low_;
        showNumber(low_);
        return;
    }
    low_ = 0;
    value_ = -1;
    index_ = -1;
    nextInPlain();
}

template <typename Unit>
void BasicListWalk<Unit>::next() noexcept {
    if (isRange_) {
        nextInRange();
    } else {
        nextInPlain();
    }
}

// The walk ends on leaving the item whose value is high, instead of stepping
// one past high and comparing, so a range up to 2147483647 ends without
// leaving the 32-bit range. For the same reason it ends after position
// 2147483647 in a range wider than that.
template <typename Unit>
void BasicListWalk<Unit>::nextInRange() noexcept {
    if (atEnd() || value_ >= high_ || index_ == list_walk_detail::int32Max) {
        index_ = -1;
        return;
    }
    ++index_;
    ++value_;
    showNumber(value_);
}

template <typename Unit>
void BasicListWalk<Unit>::nextInPlain() noexcept {
    ++index_;  // from -1 at the end, or at most the text's length - 1
    value_ = list_walk_detail::successor(value_);
    const View text = scanText();
    const auto start = static_cast<std::size_t>(low_);
    if (start >= text.size()) {
        index_ = -1;
        return;
    }
    const std::size_t comma = text.find(Unit(','), start);
    const std::size_t end = comma == View::npos ? text.size() : comma;
    View item = text.substr(start, end - start);
    // Only an "=" after at least one character separates a number; an item
    // that begins with "=" is all label.
    const std::size_t equals = item.find(Unit('='));
    if (equals != View::npos && equals > 0) {
        value_ = list_walk_detail::readNumber(item.substr(equals + 1));
        item = item.substr(0, equals);
    }
    // After the last item the scan stands at the end of the text.
    low_ = static_cast<std::int32_t>(comma == View::npos ? text.size() : comma + 1);
    showLabel(start, item);
}

// The value as "%d" prints it.
template <typename Unit>
void BasicListWalk<Unit>::showNumber(std::int32_t number) noexcept {
    std::array<Unit, kNumberCapacity> reversed{};
    std::size_t length = 0;
    // Unsigned, so that the magnitude of -2147483648 exists.
    std::uint32_t magnitude =
        number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    do {
        reversed[length++] = static_cast<Unit>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t at = 0;
    if (number < 0) number_[at++] = Unit('-');
    while (length > 0) number_[at++] = reversed[--length];
    textIsNumber_ = true;
    textLength_ = at;
}

// Only U+0020 is trimmed; tabs and other white space belong to the label.
template <typename Unit>
void BasicListWalk<Unit>::showLabel(std::size_t begin, View item) noexcept {
    textIsNumber_ = false;
    const std::size_t first = item.find_first_not_of(Unit(' '));
    if (first == View::npos) {
        textBegin_ = begin;
        textLength_ = 0;
        return;
    }
    const std::size_t last = item.find_last_not_of(Unit(' '));
    textBegin_ = begin + first;
    textLength_ = last - first + 1;
}

template <typename Unit>
typename BasicListWalk<Unit>::View BasicListWalk<Unit>::text() const noexcept {
    if (textIsNumber_) return View(number_.data(), textLength_);
    return listText_.substr(textBegin_, textLength_);
}

// Scan positions are 32-bit: a plain text is read up to its 2147483647th
// unit, so every position and index stays representable.
template <typename Unit>
typename BasicListWalk<Unit>::View BasicListWalk<Unit>::scanText() const noexcept {
    return listText_.substr(0, static_cast<std::size_t>(list_walk_detail::int32Max));
}

template <typename Unit>
std::int32_t BasicListWalk<Unit>::count() const noexcept {
    if (isRange_) {
        const std::int64_t width = std::abs(std::int64_t{high_} - std::int64_t{low_}) + 1;
        return static_cast<std::int32_t>(std::min<std::int64_t>(width, list_walk_detail::int32Max));
    }
    // The first character is not examined: a leading comma adds nothing.
    const View text = scanText();
    if (text.size() <= 1) return 1;
    return 1 + static_cast<std::int32_t>(std::count(text.begin() + 1, text.end(), Unit(',')));
}

template <typename Unit>
bool BasicListWalk<Unit>::findValue(std::int32_t value) noexcept {
    for (first(); !atEnd(); next()) {
        if (value_ == value) return true;
    }
    return false;
}

template <typename Unit>
bool BasicListWalk<Unit>::findIndex(std::int32_t index) noexcept {
    for (first(); !atEnd(); next()) {
        if (index_ == index) return true;
    }
    return false;
}

namespace list_walk_detail {

template <typename Unit>
std::optional<bool> findInList(std::basic_string_view<Unit> listText, std::int32_t value) {
    std::optional<BasicListWalk<Unit>> list = BasicListWalk<Unit>::over(listText);
    if (!list) return std::nullopt;
    return list->findValue(value);
}

template <typename Unit>
std::optional<std::int32_t> sanitiseInList(std::basic_string_view<Unit> listText,
                                           std::int32_t value) {
    std::optional<BasicListWalk<Unit>> list = BasicListWalk<Unit>::over(listText);
    if (!list) return std::nullopt;
    if (list->findValue(value)) return value;
    list->first();
    return list->atEnd() ? 0 : list->value();
}

}  // namespace list_walk_detail

}  // namespace qk
