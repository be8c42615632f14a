/// \file
/// Wide text: the host's 16-bit code units.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qk {

///@{
/// Wide text is the host's 16-bit code units on every build. Windows' wchar_t
/// is 16-bit but Linux's is 32-bit, so the layer uses char16_t throughout.
using WideChar = char16_t;
using WideString = std::u16string;
///@}

static_assert(sizeof(WideChar) == 2, "wide text is 16-bit code units");

/// An 8-bit text as wide text, each byte one unit of the same value
/// (Latin-1): a pin table's list text, for instance, made ready for EnumList.
/// May throw std::bad_alloc; PinTableListWalk (ListWalk.h) reads the 8-bit
/// text itself, without a copy. Thread: any.
inline WideString toWideText(std::string_view text) {
    WideString wide;
    wide.reserve(text.size());
    for (const char byte : text) wide.push_back(static_cast<unsigned char>(byte));
    return wide;
}

/// A wide text in a buffer of its own, as the non-throwing text read answers
/// it (GuiPin::readWideText(std::nothrow)): no std::basic_string, whose
/// allocation cannot fail without an exception. Thread: any; it owns its units.
class WideTextBuffer {
public:
    ///@{
    /// The empty text, or `length` units (no terminator) in `units`.
    WideTextBuffer() = default;
    WideTextBuffer(std::unique_ptr<WideChar[]> units, std::size_t length)
        : units_(std::move(units)), length_(length) {}
    ///@}

    /// The text; valid as long as the buffer is.
    std::u16string_view view() const { return std::u16string_view(units_.get(), length_); }

private:
    std::unique_ptr<WideChar[]> units_;  // null for the empty text
    std::size_t length_ = 0;             // units of text, the terminator not counted
};

}  // namespace qk
