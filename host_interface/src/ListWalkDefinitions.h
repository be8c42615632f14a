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

// The first unit from `at` on that equals `unit`, or `end`. A plain loop
// over pointers: the view's find and substr would bring their bounds checks
// and their calls into every plug-in that reads a list.
template <typename Unit>
const Unit* findUnit(const Unit* at, const Unit* end, Unit unit) {
    while (at != end && *at != unit) ++at;
    return at;
}

// The number at the start of [at, end), as wcstol reads it in base 10,
// clamped to the 32-bit range: white space skipped, an optional sign, then
// the digits up to the first unit that is no digit (none: 0). Read here
// rather than by the C library, so that a DLL of the small runtime imports
// nothing for it. The magnitude is unsigned 32-bit and stops at 2147483648,
// past which the clamp gives the same value either way: no 64-bit
// arithmetic, which a 32-bit target does in several instructions.
template <typename Unit>
std::int32_t readNumber(const Unit* at, const Unit* end) {
    constexpr std::uint32_t kPastRange = std::uint32_t{int32Max} + 1;
    // Any magnitude above this one times ten is past the range already.
    constexpr std::uint32_t kLastExact = kPastRange / decimal + 1;
    while (at != end && isWhiteSpace(widen(*at))) ++at;
    const bool negative = at != end && widen(*at) == L'-';
    if (at != end && (negative || widen(*at) == L'+')) ++at;
    std::uint32_t magnitude = 0;
    for (; at != end; ++at) {
        // Unsigned: a unit below '0' is far above 9 too.
        const auto digit = static_cast<std::uint32_t>(widen(*at) - L'0');
        if (digit >= decimal) break;
        magnitude = std::min(std::min(magnitude, kLastExact) * decimal + digit, kPastRange);
    }
    // 0 - 2147483648 is -2147483648 in two's complement.
    if (negative) return static_cast<std::int32_t>(0u - magnitude);
    return static_cast<std::int32_t>(std::min(magnitude, std::uint32_t{int32Max}));
}

// The two forms of a list text, and the range keyword without room for
// bounds ("range" alone), which cannot be walked.
enum class ListForm { Plain, RangeAlone, Range };

// The form of `listText`, and for the range form its bounds: the low bound
// after the keyword and one separator, the high one after the first comma;
// without a comma the range is its low bound alone. low and high are left
// as they are for the other forms.
template <typename Unit>
ListForm readForm(std::basic_string_view<Unit> listText, std::int32_t& low, std::int32_t& high) {
    if (!hasRangeKeyword(listText)) return ListForm::Plain;
    if (listText.size() < rangeBoundsStart) return ListForm::RangeAlone;
    const Unit* const bounds = listText.data() + rangeBoundsStart;
    const Unit* const end = listText.data() + listText.size();
    low = readNumber(bounds, end);
    const Unit* const comma = findUnit(bounds, end, Unit(','));
    high = comma == end ? low : readNumber(comma + 1, end);
    return ListForm::Range;
}

// Moves `value` from the previous item's value to that of the plain item
// [item, end): the number after its "=", or the previous value plus 1. Only
// an "=" after at least one character separates a number; an item that
// begins with "=" is all label. Answers where the label ends.
template <typename Unit>
const Unit* readPlainItem(const Unit* item, const Unit* end, std::int32_t& value) {
    const Unit* const equals = findUnit(item, end, Unit('='));
    if (equals == end || equals == item) {
        value = successor(value);
        return end;
    }
    value = readNumber(equals + 1, end);
    return equals;
}

}  // namespace list_walk_detail

template <typename Unit>
std::optional<BasicListWalk<Unit>> BasicListWalk<Unit>::over(View listText) noexcept {
    BasicListWalk walk(listText);
    const list_walk_detail::ListForm form =
        list_walk_detail::readForm(listText, walk.low_, walk.high_);
    if (form == list_walk_detail::ListForm::RangeAlone) return std::nullopt;
    walk.isRange_ = form == list_walk_detail::ListForm::Range;
    // Until first(), a plain walk's next() finds nothing left to read.
    if (!walk.isRange_) walk.low_ = static_cast<std::int32_t>(walk.scanSize());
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
    const std::size_t size = scanSize();
    const auto start = static_cast<std::size_t>(low_);
    if (start >= size) {
        // Past the last item the value steps on as for an item without a
        // number: what value() keeps after the end.
        value_ = list_walk_detail::successor(value_);
        index_ = -1;
        return;
    }
    const Unit* const text = listText_.data();
    const Unit* const item = text + start;
    const Unit* const itemEnd = list_walk_detail::findUnit(item, text + size, Unit(','));
    const Unit* const labelEnd = list_walk_detail::readPlainItem(item, itemEnd, value_);
    // After the last item the scan stands at the end of the text.
    low_ = static_cast<std::int32_t>(
        itemEnd == text + size ? size : static_cast<std::size_t>(itemEnd - text) + 1);
    showLabel(item, labelEnd);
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
// A label of spaces alone is shown empty, where the item begins.
template <typename Unit>
void BasicListWalk<Unit>::showLabel(const Unit* begin, const Unit* end) noexcept {
    textIsNumber_ = false;
    while (end != begin && end[-1] == Unit(' ')) --end;
    while (begin != end && *begin == Unit(' ')) ++begin;
    textBegin_ = static_cast<std::size_t>(begin - listText_.data());
    textLength_ = static_cast<std::size_t>(end - begin);
}

// The label lies within the text: textBegin_ + textLength_ is at most its size.
template <typename Unit>
typename BasicListWalk<Unit>::View BasicListWalk<Unit>::text() const noexcept {
    if (textIsNumber_) return View(number_.data(), textLength_);
    return View(listText_.data() + textBegin_, textLength_);
}

// Scan positions are 32-bit: a plain text is read up to its 2147483647th
// unit, so every position and index stays representable.
template <typename Unit>
std::size_t BasicListWalk<Unit>::scanSize() const noexcept {
    return std::min(listText_.size(), static_cast<std::size_t>(list_walk_detail::int32Max));
}

template <typename Unit>
std::int32_t BasicListWalk<Unit>::count() const noexcept {
    if (isRange_) {
        const std::int64_t width = std::abs(std::int64_t{high_} - std::int64_t{low_}) + 1;
        return static_cast<std::int32_t>(std::min<std::int64_t>(width, list_walk_detail::int32Max));
    }
    // The first character is not examined: a leading comma adds nothing.
    const std::size_t size = scanSize();
    if (size <= 1) return 1;
    const Unit* const text = listText_.data();
    return 1 + static_cast<std::int32_t>(std::count(text + 1, text + size, Unit(',')));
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

// What the free functions answer, found in one pass without a walk: whether
// the text can be walked (not "range" alone), whether an item has the value,
// and the first item's value (0 when it has none). Each as the walk finds it
// (findValue, then first()), without the labels and numbers it shows: a
// plug-in that only asks these links neither. One copy serves both.
struct ListLookUp {
    bool walkable = true;
    bool found = false;
    std::int32_t firstValue = 0;
};

template <typename Unit>
[[gnu::noinline]] ListLookUp lookUp(std::basic_string_view<Unit> listText, std::int32_t value) {
    ListLookUp answer;
    std::int32_t low = 0;
    std::int32_t high = 0;
    const ListForm form = readForm(listText, low, high);
    if (form == ListForm::RangeAlone) {
        answer.walkable = false;
        return answer;
    }
    if (form == ListForm::Range) {
        if (low <= high) {
            answer.firstValue = low;
            // The walk ends after the item at position 2147483647
            // (BasicListWalk::nextInRange): value - low, unsigned, is exact.
            answer.found = value >= low && value <= high &&
                           static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(low) <=
                               static_cast<std::uint32_t>(int32Max);
        }
        return answer;
    }
    // Read up to the 2147483647th unit, as the walk reads it.
    const Unit* at = listText.data();
    const Unit* const end = at + std::min(listText.size(), static_cast<std::size_t>(int32Max));
    std::int32_t current = -1;
    for (bool isFirst = true; at != end; isFirst = false) {
        const Unit* const itemEnd = findUnit(at, end, Unit(','));
        readPlainItem(at, itemEnd, current);
        if (isFirst) answer.firstValue = current;
        if (current == value) {
            answer.found = true;
            break;
        }
        at = itemEnd == end ? end : itemEnd + 1;
    }
    return answer;
}

template <typename Unit>
std::optional<bool> findInList(std::basic_string_view<Unit> listText, std::int32_t value) {
    const ListLookUp answer = lookUp(listText, value);
    if (!answer.walkable) return std::nullopt;
    return answer.found;
}

template <typename Unit>
std::optional<std::int32_t> sanitiseInList(std::basic_string_view<Unit> listText,
                                           std::int32_t value) {
    const ListLookUp answer = lookUp(listText, value);
    if (!answer.walkable) return std::nullopt;
    return answer.found ? value : answer.firstValue;
}

}  // namespace list_walk_detail

}  // namespace qk
