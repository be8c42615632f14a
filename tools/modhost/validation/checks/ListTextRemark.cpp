/*
 * Reads a list text with readListText and turns what it finds into remarks. Range texts go through
 * addRangeRemarks, which fails unreadable, comma-less or empty ranges and warns when the shape is
 * irregular. Plain texts go through addPlainRemarks, which fails an empty list, non-numeric values
 * after "=", a trailing comma, repeated values or labels and empty labels. It then warns about a
 * text that only looks like a range, or about number labels that differ from their values. The
 * helpers examine the raw text next to the ListLabels reading, so a remark can quote what was
 * written and how it reads.
 */
#include "validation/checks/ListTextRemark.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "text/ListLabels.h"

namespace {

constexpr std::string_view kRangeKeyword = "range";
// This is 6, the index where the bounds begin in "range 0,10".
constexpr std::size_t kBoundsStart = kRangeKeyword.size() + 1;  // after one separator
constexpr std::size_t kLabelsShown = 4;

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The text as a 32-bit integer written the plain way: an optional minus
// sign and digits, nothing else; none for any other text.
std::optional<std::int32_t> plainInteger(std::string_view text) {
    // An empty text and a lone "-" both leave no digits and give none.
    const std::size_t digitsFrom = !text.empty() && text.front() == '-' ? 1 : 0;
    if (digitsFrom == text.size()) return std::nullopt;
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        if (!isDigit(text[i])) return std::nullopt;
    }
    std::int32_t value = 0;
    // from_chars also rejects values beyond 32 bits, so "3000000000" gives none even though it is
    // all digits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string reading(const ListLabels& list) {
    return "it reads as " + std::to_string(list.low) + " to " + std::to_string(list.high);
}

// Why a range text's shape is not "range", a separator, an integer, a comma
// and an integer; none when it is.
std::optional<std::string> rangeShapeProblem(std::string_view text, const ListLabels& list) {
    // The caller has already found a comma at or after kBoundsStart, so the text is longer than
    // the keyword and this index is valid.
    const char separator = text[kRangeKeyword.size()];
    // For "range5,10" the character '5' stands where the separator should be.
    if (isDigit(separator) || separator == '-' || separator == '+') {
        return "takes the " + quoted(std::string(1, separator)) +
               " after the keyword as the separator: " + reading(list);
    }
    const std::string_view bounds = text.substr(kBoundsStart);
    // The caller guarantees a comma here, so comma + 1 stays within bounds.
    const std::size_t comma = bounds.find(',');
    const bool plainLow = plainInteger(bounds.substr(0, comma)).has_value();
    const std::string_view highText = bounds.substr(comma + 1);
    // "range 0,10" splits into low "0" and high "10", both plain, so there is no problem.
    if (plainLow && plainInteger(highText)) return std::nullopt;
    // "range 0,10,20": a plain high bound, then text that the reading ignores.
    const std::size_t highEnd = highText.find_first_not_of("-0123456789");
    // For "range 0,10,20", highText is "10,20" and highEnd is 2; "10" is plain, so the remark
    // quotes ",20". highEnd > 0 rules out a high part that starts with a non-digit.
    if (plainLow && highEnd != std::string_view::npos && highEnd > 0 &&
        plainInteger(highText.substr(0, highEnd))) {
        return "has " + quoted(highText.substr(highEnd)) +
               " after its high bound, which is ignored: " + reading(list);
    }
    // Anything else lands here, for example "range 0 ,10", whose low part "0 " is not plain.
    return "is not \"range\", one separator, an integer, a comma and an integer: " + reading(list);
}

void addRangeRemarks(std::vector<ListTextRemark>& remarks, std::string_view text,
                     const ListLabels& list) {
    // The checks run from the worst case down, and each failure returns at once, so a text gets at
    // most one failure.
    if (!list.readable) {
        remarks.push_back({CheckStatus::Failed, "has no bounds after the keyword"});
        return;
    }
    if (text.find(',', kBoundsStart) == std::string_view::npos) {
        // The interface reads a high bound only after a comma; without one, hosts differ.
        remarks.push_back({CheckStatus::Failed,
                           "has no comma between its bounds, so its high bound is undefined"});
        return;
    }
    // For example "range 10,0" has a readable low bound above its high bound.
    if (list.items.empty()) {
        remarks.push_back(
            {CheckStatus::Failed, "has no item: its low bound is above its high bound"});
        return;
    }
    // A shape problem is only a warning, because the text still has a reading.
    if (auto problem = rangeShapeProblem(text, list)) {
        remarks.push_back({CheckStatus::Warning, *problem});
    }
}

std::string someLabels(const ListLabels& list) {
    std::string text;
    // At most four labels are quoted, and ", ..." marks that there are more.
    for (std::size_t i = 0; i < list.items.size() && i < kLabelsShown; ++i) {
        text += (i == 0 ? "" : ", ") + quoted(list.items[i].label);
    }
    return list.items.size() > kLabelsShown ? text + ", ..." : text;
}

// A plain text that begins like a range, in other letter case or after
// spaces, and has a number after that word: "Range 0,10".
bool looksLikeRange(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    const std::string_view word = text.substr(start, kRangeKeyword.size());
    // A text shorter than the keyword once leading spaces are skipped cannot look like a range.
    if (word.size() < kRangeKeyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(word[i])) != kRangeKeyword[i]) return false;
    }
    const std::string_view rest = text.substr(start + word.size());
    // "Range 0,10" passes; "Ranger" has no digit after the word, so it fails.
    return rest.find_first_of("0123456789") != std::string_view::npos;
}

// Labels that are all numbers suggest that each is its item's value.
std::optional<std::string> numberLabelProblem(const ListLabels& list) {
    const ListItem* mismatch = nullptr;
    for (const ListItem& item : list.items) {
        const auto number = plainInteger(item.label);
        // A single label that is not a number cancels the warning entirely.
        if (!number) return std::nullopt;
        // Only the first mismatch is kept: labels "0" and "10" with values 0 and 1 report "10".
        if (*number != item.value && mismatch == nullptr) mismatch = &item;
    }
    if (mismatch == nullptr) return std::nullopt;
    return "has labels that are all numbers, but the label " + quoted(mismatch->label) +
           " has the value " + std::to_string(mismatch->value);
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // Only spaces are trimmed, from both ends; a text of spaces alone gives an empty view.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A whole decimal number with an optional sign: what the text after an
// item's "=" must be. EnumList reads any other text as 0, or as the number
// it starts with, without a word.
bool isWholeNumber(std::string_view text) {
    // Unlike plainInteger, this also accepts a leading '+'.
    const std::size_t digitsFrom = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (digitsFrom == text.size()) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(digitsFrom), text.end(), isDigit);
}

// Each item "LABEL=VALUE" of a plain text whose VALUE is not a whole number.
void addValueTextRemarks(std::vector<ListTextRemark>& remarks, std::string_view text) {
    std::size_t start = 0;
    // The loop uses <=, so the empty item after a final comma is visited too, and so is the single
    // empty item of an empty text.
    while (start <= text.size()) {
        // A missing comma becomes the text's end, so the last item runs to the end of the text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t equals = item.find('=');
        // Items without "=" have no value text to check.
        if (equals != std::string_view::npos) {
            const std::string_view value = trimmed(item.substr(equals + 1));
            if (!isWholeNumber(value)) {
                remarks.push_back({CheckStatus::Failed, "has the item " + quoted(item) +
                                                            ", whose value " + quoted(value) +
                                                            " is not a whole decimal number"});
            }
        }
        // After the last item, comma equals the size, so start moves past it and the loop ends.
        // For "A=1,B=x" the items are "A=1" and "B=x", and only "x" fails.
        start = comma + 1;
    }
}

void addPlainRemarks(std::vector<ListTextRemark>& remarks, std::string_view text,
                     const ListLabels& list) {
    // An empty list gets this single remark and nothing else.
    if (list.items.empty()) {
        remarks.push_back({CheckStatus::Failed, "has no item"});
        return;
    }
    addValueTextRemarks(remarks, text);
    if (list.endsWithComma) {
        remarks.push_back({CheckStatus::Failed, "ends with a comma that no item follows"});
    }
    std::map<std::int32_t, std::string> values;
    std::set<std::string> labels;
    bool emptyLabel = false;
    for (const ListItem& item : list.items) {
        emptyLabel = emptyLabel || item.label.empty();
        // emplace keeps the first label for a value, so each later item with that value is
        // reported against it.
        const auto [known, newValue] = values.emplace(item.value, item.label);
        if (!newValue) {
            remarks.push_back({CheckStatus::Failed, "gives " + known->second + " and " +
                                                        item.label + " the same value " +
                                                        std::to_string(item.value)});
        }
        // Empty labels are left out of the duplicate test and reported once, after the loop.
        if (!item.label.empty() && !labels.insert(item.label).second) {
            remarks.push_back({CheckStatus::Failed, "has the label " + item.label + " twice"});
        }
    }
    if (emptyLabel) remarks.push_back({CheckStatus::Failed, "has an item without a label"});
    // The range look-alike warning takes precedence; number labels are checked only when the text
    // does not look like a range.
    if (looksLikeRange(text)) {
        remarks.push_back({CheckStatus::Warning,
                           "looks like a range, but only a text that begins with exactly "
                           "\"range\" is one: it is a plain list of the labels " +
                               someLabels(list)});
    } else if (auto problem = numberLabelProblem(list)) {
        remarks.push_back({CheckStatus::Warning, *problem});
    }
}

}  // namespace

// The reading comes from readListText, and its isRange flag decides which set of rules applies.
std::vector<ListTextRemark> listTextRemarks(const std::string& listText) {
    const ListLabels list = readListText(listText);
    std::vector<ListTextRemark> remarks;
    if (list.isRange) {
        addRangeRemarks(remarks, listText, list);
    } else {
        addPlainRemarks(remarks, listText, list);
    }
    return remarks;
}
