/*
 * Chooses a loader for a plug-in file from its first bytes, and checks that a loaded plug-in has
 * both exports. loadPlugin reads up to 64 bytes and classifies them. It then hands the path to the
 * Windows DLL or shared-object loader, and turns every other kind into a BadInput that names the
 * file. requireExports is a separate step, because a plug-in missing an export still loads.
 */
#include "loading/Plugin.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include "loading/PluginFile.h"
#include "loading/SharedObjectPlugin.h"
#include "loading/WindowsDllPlugin.h"
#include "text/BadInput.h"

using qk::kGetModulePropertiesName;
using qk::kMakeModuleName;

namespace {

constexpr std::size_t kHeaderBytes = 64;

// The first bytes of the file, or BadInput when it cannot be read.
std::array<unsigned char, kHeaderBytes> readHeader(const std::string& path, std::size_t& length) {
    struct stat status {};
    // stat runs first so that a missing path and a directory are told apart before the file is
    // opened.
    if (stat(path.c_str(), &status) != 0) {
        throw BadInput(path + ": cannot open: " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) throw BadInput(path + ": is a directory, not a plug-in");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw BadInput(path + ": cannot open: " + std::strerror(errno));
    std::array<unsigned char, kHeaderBytes> header{};
    file.read(reinterpret_cast<char*>(header.data()), header.size());
    // A file shorter than the header gives a short length; the zeroed bytes past it are not passed
    // on, so an empty file classifies as Unknown.
    length = static_cast<std::size_t>(file.gcount());
    return header;
}

}  // namespace

std::unique_ptr<Plugin> loadPlugin(const std::string& path) {
    std::size_t length = 0;
    const auto header = readHeader(path, length);
    const PluginFileKind kind = classifyPluginFile(std::span(header.data(), length));
    if (kind == PluginFileKind::WindowsImage) return loadWindowsDll(path);
    if (kind != PluginFileKind::SharedObject) {
        throw BadInput(path + ": " + describeUnloadable(kind));
    }
    return loadSharedObject(path);
}

void requireExports(const Plugin& plugin) {
    const bool hasProperties = plugin.getModuleProperties() != nullptr;
    const bool hasMake = plugin.makeModule() != nullptr;
    if (hasProperties && hasMake) return;
    std::string missing;
    if (!hasProperties && !hasMake) {
        // Appended piece by piece: gcc 12 warns falsely of a chain of + that
        // starts from a literal (-Warray-bounds in its inlined copy).
        missing.append("exports neither ")
            .append(kGetModulePropertiesName)
            .append(" nor ")
            .append(kMakeModuleName)
            .append(": not a plug-in of this format");
    } else {
        // Exactly one export is missing here, and the message names the absent one.
        missing.append("does not export ")
            .append(hasProperties ? kMakeModuleName : kGetModulePropertiesName);
    }
    throw BadInput(plugin.path() + ": " + missing);
}
