#pragma once
// A disk inside an archive (zip, lzh, rar, 7z, cab, tar with gzip, bzip2 or xz, cpio, iso9660),
// read through libarchive and never written or extracted. Built as the module diskmag-archive,
// which the program opens only when a disk is an archive; its entry point is
// diskmag_mount_archive (archive_module.cpp).
//
// The disk is the archive's root when it holds menu.dat; else the one folder inside that holds
// one (several: the mount fails and names them, unless `subfolder` picks one); else the only
// top folder; else the root. Names are as stored, in UTF-8; names stored without the UTF-8 flag
// (zip and lzh files of the DOS era) are read as code page 437, whatever the process locale.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/disk_source.h"

namespace disk_archive {

struct ArchiveMount {
  std::unique_ptr<platform::DiskSource> source;  // nullptr when the archive cannot be mounted
  std::string error;                             // why not; empty when mounted
  std::vector<std::string> disks;                // folders holding menu.dat, when several do
  std::string diskFolder;                        // the folder chosen as the disk; "" the root
  // Entries no DOS name reaches: absolute paths, ".." components, devices, links leading out.
  std::vector<std::string> unreachable;
};

ArchiveMount MountArchive(const std::filesystem::path& archive, const std::string& subfolder);

// The module's entry point, found by name.
using MountArchiveFunction = void(const char* archive, const char* subfolder, ArchiveMount* out);
inline constexpr const char* kMountArchiveSymbol = "diskmag_mount_archive";

}  // namespace disk_archive
