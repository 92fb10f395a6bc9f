#pragma once
// A disk source of files held in memory (the built-in demo disk, tests, fuzzing): UTF-8 paths
// with '/' between folders, each a file's bytes. Folders are the paths' leading parts.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/runtime/disk_source.h"

namespace platform {

std::unique_ptr<DiskSource> MakeMemorySource(
    std::map<std::string, std::vector<std::uint8_t>> files);
// The same over bytes that stay where they are for the program's life (the built-in demo
// disk's), read in place without a copy.
std::unique_ptr<DiskSource> MakeStaticMemorySource(
    const std::map<std::string, std::span<const std::uint8_t>>& files);

}  // namespace platform
