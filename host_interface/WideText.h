/// \file
/// Wide text: the host's 16-bit code units.
#pragma once

#include <string>
#include <string_view>

///@{
/// Wide text is the host's 16-bit code units on every build. Windows' wchar_t
/// is 16-bit but Linux's is 32-bit, so the layer uses char16_t throughout.
using WideChar = char16_t;
using WideString = std::u16string;
///@}

static_assert(sizeof(WideChar) == 2, "wide text is 16-bit code units");

/// An 8-bit text as wide text, each byte one unit of the same value
/// (Latin-1): a pin table's list text, for instance, made ready for EnumList.
/// May throw std::bad_alloc. Thread: any.
inline WideString toWideText(std::string_view text) {
    WideString wide;
    wide.reserve(text.size());
    for (const char byte : text) wide.push_back(static_cast<unsigned char>(byte));
    return wide;
}
