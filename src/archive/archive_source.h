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
  // Entries no DOS name reaches: absolute paths, ".." components, names too long or too deep
  // for DOS (shortened), devices, symbolic and hard links leading out.
  std::vector<std::string> unreachable;
  std::vector<std::string> duplicates;  // names stored more than once; the last one is read
  // Entries whose data is damaged ("NAME (why)"); looked for only when every entry is read.
  std::vector<std::string> damaged;
};

// Mounts the disk in `archive`. With `readEveryEntry` (check) every entry's data is read at the
// mount and damaged ones are listed; otherwise an archive with random access (zip, iso9660) is
// only listed, and an entry's damage is found when it is read.
ArchiveMount MountArchive(const std::filesystem::path& archive, const std::string& subfolder,
                          bool readEveryEntry);

// The module's entry point, found by name.
using MountArchiveFunction = void(const char* archive, const char* subfolder, bool readEveryEntry,
                                  ArchiveMount* out);
inline constexpr const char* kMountArchiveSymbol = "diskmag_mount_archive";

}  // namespace disk_archive
