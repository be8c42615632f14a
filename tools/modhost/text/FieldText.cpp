/*
 * Encodes fields as counted texts and reads them back. The writer appends "size:bytes" for each
 * field, numbers as their decimal text; the reader takes the same form off the front of its view,
 * so fields must be read in the order and kind they were written. Malformed or short input throws
 * std::runtime_error.
 */
#include "text/FieldText.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace {

template <typename Number>
Number parsed(const std::string& text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must use the whole text: "12x", an empty field or a leading '+' all throw.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::runtime_error("a malformed number field: \"" + text + "\"");
    }
    return value;
}

}  // namespace

FieldWriter& FieldWriter::add(std::string_view text) {
    text_ += std::to_string(text.size());
    text_ += ':';
    text_ += text;
    return *this;
}

FieldWriter& FieldWriter::add(std::int64_t number) {
    return add(std::string_view(std::to_string(number)));
}

FieldWriter& FieldWriter::add(std::uint64_t number) {
    return add(std::string_view(std::to_string(number)));
}

std::string FieldReader::text() {
    const std::size_t colon = text_.find(':');
    if (colon == std::string_view::npos) throw std::runtime_error("a field text ends early");
    const auto size = parsed<std::size_t>(std::string(text_.substr(0, colon)));
    // A size past what remains throws: "9:abc" has three bytes after its colon, not nine.
    if (size > text_.size() - colon - 1) throw std::runtime_error("a field text ends early");
    std::string field(text_.substr(colon + 1, size));
    text_.remove_prefix(colon + 1 + size);
    return field;
}

std::int64_t FieldReader::number() {
    return parsed<std::int64_t>(text());
}

std::uint64_t FieldReader::unsignedNumber() {
    return parsed<std::uint64_t>(text());
}

int FieldReader::smallNumber() {
    const std::int64_t value = number();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        throw std::runtime_error("a number field out of range: " + std::to_string(value));
    }
    return static_cast<int>(value);
}

std::size_t FieldReader::count() {
    const std::int64_t value = number();
    // Each field takes at least two characters ("0:").
    if (value < 0 || static_cast<std::uint64_t>(value) > text_.size() / 2) {
        throw std::runtime_error("a field count past the text: " + std::to_string(value));
    }
    return static_cast<std::size_t>(value);
}
