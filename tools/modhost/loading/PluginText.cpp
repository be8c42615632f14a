/*
 * Copies a plug-in's C string and stops after kMaxPluginText bytes.
 */
#include "loading/PluginText.h"

#include <cstring>

std::optional<std::string> copyPluginText(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text, strnlen(text, kMaxPluginText));
}
