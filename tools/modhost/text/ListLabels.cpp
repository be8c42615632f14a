#include "text/ListLabels.h"

#include <algorithm>
#include <stdexcept>

#include <qk/EnumList.h>

using namespace qk;

namespace {

// A plug-in's 8-bit text unit by unit, as the layer's wide texts hold it;
// narrowing gives the bytes back unchanged.
WideString widen(std::string_view text) {
    WideString wide;
    for (const char c : text) wide.push_back(static_cast<unsigned char>(c));
    return wide;
}

std::string narrow(const WideString& text) {
    std::string bytes;
    for (const WideChar unit : text) bytes.push_back(static_cast<char>(unit));
    return bytes;
}

// The high bound of a range text, read by EnumList itself from the text
// "range H,H", H being what follows the comma: a range's count stops at
// 2147483647, so low + count - 1 falls one short for a range 2^31 wide or more.
std::int32_t rangeHigh(std::string_view text, std::int32_t low) {
    constexpr std::size_t kBoundsStart = 6;  // after "range" and its separator
    const auto comma = text.find(',', kBoundsStart);
    if (comma == std::string_view::npos) return low;  // "range 7": one item
    const std::string high(text.substr(comma + 1));
    EnumList bound(widen("range " + high + "," + high));
    bound.first();
    return bound.current().value;
}

}  // namespace

ListLabels readListText(std::string_view text) {
    ListLabels list;
    list.listText = widen(text);
    // The five characters by which EnumList tells the two forms apart.
    list.isRange = text.substr(0, 5) == "range";
    list.endsWithComma = !list.isRange && !text.empty() && text.back() == ',';
    try {
        EnumList walk(list.listText);
        for (walk.first(); !walk.atEnd() && list.items.size() < ListLabels::kMaxItems;
             walk.next()) {
            list.items.push_back({walk.current().value, narrow(walk.current().text)});
        }
        if (list.isRange && !list.items.empty()) {
            list.low = list.items.front().value;
            list.high = rangeHigh(text, list.low);
        }
    } catch (const std::out_of_range&) {
        list.readable = false;  // "range" with no room for bounds
    }
    return list;
}

std::optional<std::int32_t> ListLabels::valueOf(std::string_view label) const {
    if (isRange) return std::nullopt;
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const ListItem& item) { return item.label == label; });
    if (found == items.end()) return std::nullopt;
    return found->value;
}

bool ListLabels::hasValue(std::int32_t value) const {
    // A range is checked by its bounds: its items need not all be listed.
    if (isRange) return !items.empty() && low <= value && value <= high;
    return labelOf(value).has_value();
}

std::optional<std::string> ListLabels::labelOf(std::int32_t value) const {
    if (!readable) return std::nullopt;
    // A range's label is its value in decimal: no walk over up to 2^32 items.
    if (isRange) return hasValue(value) ? std::optional(std::to_string(value)) : std::nullopt;
    EnumList walk(listText);
    if (!walk.findValue(value)) return std::nullopt;
    return narrow(walk.current().text);
}

std::string ListLabels::choices() const {
    if (isRange) {
        return items.empty() ? "none" : std::to_string(low) + " to " + std::to_string(high);
    }
    std::string text;
    for (const ListItem& item : items) {
        if (!text.empty()) text += ", ";
        text += item.label;
    }
    return text;
}

std::int32_t ListLabels::initialValue() const {
    return readable ? sanitiseListValue(listText, 0) : 0;
}
