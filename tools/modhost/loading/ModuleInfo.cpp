/*
 * Calls getModuleProperties for module 0 on a zeroed record and copies each text out of the
 * plug-in, so ModuleInfo owns its strings; splitLines breaks an about text at its line feeds for
 * printing.
 */
#include "loading/ModuleInfo.h"

#include <cstring>
#include <vector>

#include "loading/PluginText.h"

using namespace qk;

ModuleInfo readModuleInfo(GetModulePropertiesFunction getModuleProperties) {
    ModuleDescription description{};
    ModuleInfo info;
    info.answer = getModuleProperties(0, &description);
    info.displayName = copyPluginText(description.displayName);
    info.identifier = copyPluginText(description.identifier);
    info.aboutText = copyPluginText(description.aboutText);
    info.moduleFlags = description.moduleFlags;
    info.interfaceVersion = description.interfaceVersion;
    return info;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        // A line feed closes one line and opens the next: "a\nb" gives two lines, and "a\n" gives
        // "a" and an empty last line.
        const auto end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}
