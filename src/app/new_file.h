#pragma once
// Writing a file that must be new: what the commands write (the demo disk's files, a converted
// picture) never replaces anything that is there already, nor follows a link or opens a pipe.
// With --force a converted file replaces its target atomically: it is written beside it under a
// new name and renamed over it, so that OUT is always either the old file or the whole new one.

#include <cstdint>
#include <filesystem>
#include <span>

namespace app {

// Writes `bytes` as the new file `name` beneath the open folder `folder`, created with
// O_CREAT | O_EXCL | O_NOFOLLOW: a file, link or pipe of that name stays as it is (EEXIST).
// Returns 0, or the errno of the failure after removing what it made of the file.
int WriteNewFile(int folder, const char* name, std::span<const std::uint8_t> bytes);

// Writes `bytes` to `path`: as a new file, or with `replace` over what is there (a file or a
// link; a folder stays, EISDIR). Returns 0 or the errno of the failure.
int WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    bool replace);

}  // namespace app
