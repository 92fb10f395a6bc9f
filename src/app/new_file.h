#pragma once
// Writing a file that must be new: what the commands write (the demo disk's files, a converted
// picture) never replaces anything that is there already, nor follows a link or opens a pipe.

#include <cstdint>
#include <span>

namespace app {

// Writes `bytes` as the new file `name` beneath the open folder `folder`, created with
// O_CREAT | O_EXCL | O_NOFOLLOW: a file, link or pipe of that name stays as it is (EEXIST).
// Returns 0, or the errno of the failure after removing what it made of the file.
int WriteNewFile(int folder, const char* name, std::span<const std::uint8_t> bytes);

}  // namespace app
