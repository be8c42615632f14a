#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The longest text modhost copies out of a plug-in.
inline constexpr std::size_t kMaxPluginText = 4096;

// A text of the plug-in's, copied; none for a null pointer. Copies at most
// kMaxPluginText bytes, so a text without its terminator cannot run away.
std::optional<std::string> copyPluginText(const char* text);
