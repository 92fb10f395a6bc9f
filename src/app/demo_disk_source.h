#pragma once
// The built-in demo disk, embedded into the program.

#include <filesystem>

namespace app {

// Mounts the built-in demo disk as the program's disk; false when this build has none.
bool MountBuiltInDemoDisk();

// Writes the demo disk's files into `folder` (`diskmag demo-disk DIR`); false on failure, with
// a message on standard error.
bool WriteBuiltInDemoDisk(const std::filesystem::path& folder);

}  // namespace app
