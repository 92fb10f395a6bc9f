#pragma once
// Mounts the disk a command names: a host folder, a disk image, or an archive file read through
// the module diskmag-archive (opened only then, so that folder and image disks never load
// libarchive). A file is taken for an image or an archive by its content, not its name.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/fat_image_source.h"

namespace app {

struct MountedDisk {
  // For titles and reports: an image's volume label, else the folder's or the file's name.
  std::string name;
  // Archive entries no DOS name reaches (absolute paths, ".." components, names too long or too
  // deep, devices, links out).
  std::vector<std::string> unreachable;
  std::vector<std::string> duplicates;  // archive names stored more than once
  std::vector<std::string> damaged;     // archive entries whose data is damaged ("NAME (why)")
  std::vector<platform::FatImageFault> imageFaults;  // the faults of an image's file system
};

// A disk that cannot be mounted: the command line was right, the disk is not (status 2).
class DiskRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when `path` names a file (an archive or an image) rather than a folder.
bool IsArchivePath(const std::filesystem::path& path);

// Why `path` can be no disk ("does not exist", "is neither a folder, an archive nor a disk
// image"); empty for a folder, or a file to be tried as an image or an archive.
std::string DiskPathRefusal(const std::filesystem::path& path);

// Mounts `path` as the disk; `subfolder` picks the disk among several in an archive, or a folder
// inside an image. Throws DiskRefusal naming the file and the reason when it cannot be mounted,
// and UsageError for a `subfolder` given with a folder (which would otherwise be ignored).
// `readEveryEntry` reads every entry of an archive at the mount, to list the damaged ones.
MountedDisk MountDisk(const std::filesystem::path& path, const std::string& subfolder = {},
                      bool readEveryEntry = false);

}  // namespace app
