/*
 * Expands the plug-in arguments into a list of files. A path that is not a directory passes
 * through unchanged. A directory is replaced by the regular files directly inside it whose
 * extension is .so or .dll in any letter case, sorted by name. isFolder chooses between the two
 * cases, and pluginsIn lists a directory and throws BadInput when the directory cannot be read or
 * holds no such file.
 */
#include "loading/PluginPaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "text/BadInput.h"

namespace {

bool hasPluginExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    // Lower-casing lets ".SO" and ".Dll" match too; the cast to unsigned char keeps tolower
    // defined for bytes above 0x7F.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".so" || extension == ".dll";
}

std::vector<std::string> pluginsIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // The error_code overload does not throw, so a failure to open the folder leaves the loop with
    // nothing found and is reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a regular file and is skipped, not
        // reported.
        if (entry.is_regular_file(typeError) && hasPluginExtension(entry.path())) {
            found.push_back(entry.path().string());
        }
    }
    if (error) throw BadInput(folder + ": cannot read the folder: " + error.message());
    if (found.empty()) throw BadInput(folder + ": holds no .so or .dll file");
    // Sorting makes the order independent of the order the directory is iterated in.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

bool isFolder(const std::string& path) {
    std::error_code error;
    // A path that does not exist or cannot be inspected answers false, so pluginPaths passes it on
    // as a file and loading it reports the problem.
    return std::filesystem::is_directory(path, error);
}

std::vector<std::string> pluginPaths(std::span<const std::string> given) {
    std::vector<std::string> paths;
    for (const std::string& path : given) {
        if (!isFolder(path)) {
            paths.push_back(path);
            continue;
        }
        for (std::string& file : pluginsIn(path)) paths.push_back(std::move(file));
    }
    return paths;
}
