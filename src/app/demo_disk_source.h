#pragma once
// The built-in demo disk, embedded into the program.

#include <filesystem>

namespace app {

// Mounts the built-in demo disk as the program's disk; false when this build has none.
bool MountBuiltInDemoDisk();

// Writes the demo disk's files into `folder` (`diskmag demo-disk DIR`), creating it when
// missing. False, with a message on standard error, when any of the files' names is there already
// under any case (they are listed, and nothing is written) or a file cannot be written (what was
// written is removed again).
bool WriteBuiltInDemoDisk(const std::filesystem::path& folder);

}  // namespace app
