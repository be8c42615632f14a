/// \file
/// A module's about text built from pieces at compile time, so that a piece
/// kept elsewhere (the plug-in's version, which qk_add_plugin writes into the
/// plug-in's generated PluginVersion.h from its CMakeLists.txt) is written in
/// one place only. The result is a zero-terminated array held by a constexpr
/// variable of the definition's source, static as the host requires of every
/// text it is given:
///
///     #include "PluginVersion.h"  // qk::plugin::kDisplayName, qk::plugin::kVersion
///
///     namespace {
///     constexpr auto kAbout = qk::aboutText("Opens while the level is high",
///                                           "version " + qk::plugin::kVersion, "by Someone");
///     constexpr qk::ModuleDefinition kDefinition{qk::plugin::kDisplayName, "Gate 1.0", kAbout,
///                                                kPins};
///     }  // namespace
///
/// Compile time only: the binary holds the joined text, as if it had been
/// typed as one literal.
#pragma once

#include <cstddef>

namespace qk {

/// A text as a value, usable as a template argument: its characters and the
/// terminator. Converts to the `const char*` of a ModuleDefinition; a
/// StaticText with static storage (a constexpr variable at namespace level)
/// stays valid while the library is loaded.
template <std::size_t Size>
struct StaticText {
    static_assert(Size > 0, "a StaticText holds at least its terminator");

    char text[Size]{};  ///< the characters, zero-terminated

    /// An empty text of this size, for joins to fill.
    constexpr StaticText() = default;

    /// From a literal.
    consteval StaticText(const char (&literal)[Size]) {
        for (std::size_t i = 0; i < Size; ++i) text[i] = literal[i];
    }

    /// The characters before the terminator.
    static constexpr std::size_t length = Size - 1;

    /// The text, zero-terminated.
    constexpr operator const char*() const { return text; }
};

/// The two texts one after the other.
///@{
template <std::size_t Left, std::size_t Right>
consteval StaticText<Left + Right - 1> operator+(const StaticText<Left>& left,
                                                 const StaticText<Right>& right) {
    StaticText<Left + Right - 1> joined;
    for (std::size_t i = 0; i < Left - 1; ++i) joined.text[i] = left.text[i];
    for (std::size_t i = 0; i < Right; ++i) joined.text[Left - 1 + i] = right.text[i];
    return joined;
}
template <std::size_t Left, std::size_t Right>
consteval StaticText<Left + Right - 1> operator+(const char (&left)[Left],
                                                 const StaticText<Right>& right) {
    return StaticText<Left>(left) + right;
}
template <std::size_t Left, std::size_t Right>
consteval StaticText<Left + Right - 1> operator+(const StaticText<Left>& left,
                                                 const char (&right)[Right]) {
    return left + StaticText<Right>(right);
}
///@}

/// Not a constant expression: reaching it while an about text is built stops
/// the build, at the line that holds a line break.
inline void aboutLineHoldsALineBreak() {}

namespace detail {

// The size of a line, terminator included, from its type: a literal or a
// StaticText.
template <typename Line>
struct LineSize;
template <std::size_t Size>
struct LineSize<char[Size]> {
    static constexpr std::size_t value = Size;
};
template <std::size_t Size>
struct LineSize<StaticText<Size>> {
    static constexpr std::size_t value = Size;
};

}  // namespace detail

/// The lines (literals or StaticTexts) joined by single line feeds, none
/// after the last: the form of a ModuleDefinition's about text. Keep it in a
/// constexpr variable of the definition's own source, which the definition
/// points to. A line that holds a line feed or a carriage return stops the
/// build (each line is given on its own; "" is an empty line).
template <typename... Lines>
consteval auto aboutText(const Lines&... lines) {
    constexpr std::size_t lineCount = sizeof...(Lines);
    static_assert(lineCount > 0, "an about text has one line at least (\"\" for an empty one)");
    StaticText<(detail::LineSize<Lines>::value + ...)> joined;
    std::size_t at = 0;
    std::size_t line = 0;
    const auto append = [&](const auto& piece) {
        const char* text = piece;
        for (std::size_t i = 0; text[i] != 0; ++i) {
            if (text[i] == '\n' || text[i] == '\r') aboutLineHoldsALineBreak();
            joined.text[at++] = text[i];
        }
        if (++line < lineCount) joined.text[at++] = '\n';
    };
    (append(lines), ...);
    return joined;
}

}  // namespace qk
