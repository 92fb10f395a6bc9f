#pragma once
// The disk the program sees as its current directory and the root of its drive: a source of
// files (disk_source.h), a host folder or files held in memory (the built-in demo disk, tests,
// fuzzing). Read only: nothing is ever written to it.
//
// DOS names are relative to the disk root; backslashes and slashes separate components; "." and
// ".." are resolved on the name first; each component is reduced to its 8.3 form
// (dos_names.h) and looked up in an index of the folder, listed once, of its entries' 8.3
// forms. When several entries reduce to the same 8.3 name, one whose host name already is that
// name (but for case) wins, else the first in byte order. A missing name lists the folder again
// only when the folder has changed since its listing.
//
// A name with a drive, wildcards, a leading separator or a ".." above the root, and a host link
// that leads outside the disk folder, name no file (error 2). A missing or non-folder component
// on the way is error 3; a folder, a host device or pipe, an unreadable file or one of 2 GiB or
// more is error 5. With no disk mounted every name is error 3.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/disk_source.h"

namespace platform {

// Any source; `hostFolder` is what MountedFolder() then answers.
void MountSource(std::unique_ptr<DiskSource> source, std::filesystem::path hostFolder = {});
void MountDirectory(const std::filesystem::path& folder);
// In-memory disk: names are UTF-8 paths with '/' separators, matched as above.
void MountMemory(std::map<std::string, std::vector<std::uint8_t>> files);
// The host folder of the mounted directory disk; empty for a memory disk.
std::filesystem::path MountedFolder();

struct DiskOpen {
  int dosError = 0;  // 0 found; 2 file not found; 3 path not found; 5 access denied
  std::unique_ptr<DiskFileReader> file;
};
// Opens a file by its DOS name (CP437 bytes) for reads on demand.
DiskOpen OpenDiskFile(std::string_view dosName);

struct DiskLookup {
  int dosError = 0;
  std::vector<std::uint8_t> bytes;
};
// Reads a whole file by its DOS name.
DiskLookup ReadDiskFile(std::string_view dosName);

// An entry of a disk folder as DOS sees it.
struct DiskName {
  std::string hostName;                // UTF-8
  std::optional<std::string> dosName;  // its 8.3 form (CP437); nullopt when no name reaches it
  bool dosValid = false;               // the host name already is its 8.3 form but for case
  bool chosen = false;                 // the entry its 8.3 name opens (false when another wins)
};
// The entries of a folder of the disk, named by DOS ("" for the root), in byte order.
std::vector<DiskName> ListDiskNames(std::string_view dosFolder = "");

}  // namespace platform
