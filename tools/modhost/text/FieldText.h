#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Fields written one after another as counted texts ("5:hello"), so that
// any text, line breaks and colons included, comes back as it went. What a
// check's child process is given to do, and what it reports back, travel
// this way between modhost's processes.
class FieldWriter {
public:
    FieldWriter& add(std::string_view text);
    FieldWriter& add(std::int64_t number);
    FieldWriter& add(std::uint64_t number);
    FieldWriter& add(int number) { return add(static_cast<std::int64_t>(number)); }
    FieldWriter& add(bool flag) { return add(std::string_view(flag ? "1" : "0")); }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Reads the fields back in the order they were written. Each read throws
// std::runtime_error when the text ends early or a number is malformed: the
// text comes from another modhost process, never from a user.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : text_(text) {}

    std::string text();
    std::int64_t number();
    std::uint64_t unsignedNumber();
    int smallNumber();
    // A number of fields to follow: never negative, nor more than the
    // fields the rest of the text could hold.
    std::size_t count();
    bool flag() { return number() != 0; }
    bool atEnd() const { return text_.empty(); }

private:
    std::string_view text_;
};
