#pragma once
// The data files installed with the program (the web page, the collection's search script):
// beside the binary in a build folder, in share/diskmag of the prefix once installed.

#include <filesystem>
#include <string_view>

namespace app {

// The file at `buildPath` beside the binary, else at `sharePath` in the prefix's share/diskmag;
// empty when neither is there.
std::filesystem::path InstalledDataFile(std::string_view buildPath, std::string_view sharePath);

}  // namespace app
