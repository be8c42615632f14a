/*
 * Turns a user's text into the 32-bit words the host holds for pins, and back. findPin resolves a
 * name or an index, parsePinValue picks a parser by the pin's kind, and parseSetting joins both
 * for PIN=VALUE steps. Failures are thrown as BadInput, naming the pins or the values the pin
 * accepts. formatPinValue and holdsValue read words back, comparing float pins as numbers.
 */
#include "session/PinValueText.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "text/BadInput.h"

namespace {

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// from_chars takes no leading '+', so one is dropped here, and '+-5' is refused rather than read
// as -5. The whole text must be used and fit in 32 bits: '12x', '' and '3000000000' give nullopt.
std::optional<std::int32_t> parseWholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<float> parseFloatNumber(std::string_view text) {
    const std::string copy(text);
    // Without this, empty text would pass the end check below and read as 0. The copy gives strtof
    // the terminated string it needs.
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const float number = std::strtof(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return number;
}

std::optional<std::int32_t> parseBoolean(std::string_view text) {
    if (text == "0" || text == "false") return 0;
    if (text == "1" || text == "true") return 1;
    return std::nullopt;
}

std::string pinNames(const std::vector<PinInfo>& pins) {
    std::string names;
    for (const PinInfo& pin : pins) {
        if (!names.empty()) names += ", ";
        names += pin.displayName();
    }
    return names.empty() ? "none" : names;
}

}  // namespace

std::string_view trimWhiteSpace(std::string_view text) {
    constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// Names win over indices, so a pin named '2' is found even when another pin sits at position 2.
// The index counts positions in the vector, and pins without a name are reached only by index.
const PinInfo& findPin(const std::vector<PinInfo>& pins, std::string_view nameOrIndex) {
    for (const PinInfo& pin : pins) {
        if (pin.name && *pin.name == nameOrIndex) return pin;
    }
    const auto index = parseWholeNumber(nameOrIndex);
    if (!index) {
        throw BadInput("no pin named " + quoted(nameOrIndex) + "; the pins are " + pinNames(pins));
    }
    if (*index >= 0 && static_cast<std::size_t>(*index) < pins.size()) {
        return pins[static_cast<std::size_t>(*index)];
    }
    if (pins.empty()) throw BadInput("no pin " + std::to_string(*index) + ": the module has none");
    throw BadInput("no pin " + std::to_string(*index) + ": the pins are 0 to " +
                   std::to_string(pins.size() - 1) + " (" + pinNames(pins) + ")");
}

std::int32_t parsePinValue(const PinInfo& pin, std::string_view text) {
    std::optional<std::int32_t> word;
    // A list pin takes a label first and falls back to any whole number, so a number that names no
    // item is still accepted.
    if (pin.isList()) {
        word = pin.labels().valueOf(text);
        if (!word) word = parseWholeNumber(text);
    } else if (pin.isBool()) {
        word = parseBoolean(text);
    } else if (pin.isFloat()) {
        // The float's bits become the word, so '1' stores the bits of 1.0f, not 1.
        if (const auto number = parseFloatNumber(text)) word = std::bit_cast<std::int32_t>(*number);
    } else {
        word = parseWholeNumber(text);
    }
    if (!word) {
        throw BadInput(quoted(text) + " is not a value of " + pin.displayName() + ": give " +
                       acceptedValues(pin));
    }
    return *word;
}

PinSetting parseSetting(const std::vector<PinInfo>& pins, std::string_view assignment) {
    const std::string_view trimmed = trimWhiteSpace(assignment);
    const auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        throw BadInput(quoted(trimmed) + " is not PIN=VALUE");
    }
    const PinInfo& pin = findPin(pins, trimWhiteSpace(trimmed.substr(0, equals)));
    const std::string_view value = trimWhiteSpace(trimmed.substr(equals + 1));
    // The text is the pin's display name, '=' and the trimmed value as typed: ' Mode = ON ' gives
    // its name then '=ON'.
    return {pin.index, parsePinValue(pin, value), pin.displayName() + "=" + std::string(value)};
}

bool holdsValue(const PinInfo& pin, std::int32_t held, std::int32_t expected) {
    // As floats, 0 and -0 match, and NaN never matches even when the bits are the same.
    if (pin.isFloat()) return std::bit_cast<float>(held) == std::bit_cast<float>(expected);
    return held == expected;
}

std::string formatPinValue(const PinInfo& pin, std::int32_t word) {
    if (pin.isList()) {
        // A word that has no label falls through to the float or the number.
        if (auto label = pin.labels().labelOf(word)) return *label;
    }
    if (pin.isFloat()) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(std::bit_cast<float>(word)));
        return text;
    }
    return std::to_string(word);
}

std::string acceptedValues(const PinInfo& pin) {
    if (pin.isList()) {
        const ListLabels labels = pin.labels();
        if (labels.isRange || labels.items.empty()) return "a whole number";
        return labels.choices() + " or a whole number";
    }
    if (pin.isBool()) return "0, 1, true or false";
    if (pin.isFloat()) return "a number";
    return "a whole number";
}
