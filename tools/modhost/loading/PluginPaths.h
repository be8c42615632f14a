#pragma once

#include <span>
#include <string>
#include <vector>

// The plug-ins that `validate` names: each path as given, and for a folder
// the files in it whose names end in .so or .dll (in any letter case), in
// name order; sub-folders are not entered. Throws BadInput for a folder
// without such a file.
std::vector<std::string> pluginPaths(std::span<const std::string> given);

// Whether the path is a folder.
bool isFolder(const std::string& path);
