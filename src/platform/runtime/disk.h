#pragma once
// The disk the program sees as its current directory and the root of its drive: a host folder,
// or files held in memory (the built-in demo disk, tests, fuzzing). Read only: nothing is ever
// written to it.
//
// DOS names are relative to the disk root; backslashes and slashes separate components; letters
// match regardless of case as on DOS (CP437 names against the host's UTF-8 names, umlauts
// included). A name with a drive, wildcards, a leading separator or a ".." above the root, and a
// host link that leads outside the disk folder, name no file (error 2). A missing or non-folder
// component on the way is error 3; a folder, a host device or pipe, an unreadable file or one of
// 2 GiB or more is error 5. With no disk mounted every name is error 3.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DiskLookup {
  int dosError = 0;  // 0 found; 2 file not found; 3 path not found; 5 access denied
  std::vector<std::uint8_t> bytes;
};

void MountDirectory(const std::filesystem::path& folder);
// In-memory disk: names are UTF-8 paths with '/' separators, matched as above.
void MountMemory(std::map<std::string, std::vector<std::uint8_t>> files);
// The host folder of the mounted directory disk; empty for a memory disk.
std::filesystem::path MountedFolder();

// Reads a whole file by its DOS name (CP437 bytes).
DiskLookup ReadDiskFile(std::string_view dosName);

}  // namespace platform
