#include "app/disk_mount.h"

#include "app/command_line.h"
#include "archive/archive_source.h"
#include "host/common/module_loader.h"
#include "platform/runtime/disk.h"

namespace app {

namespace fs = std::filesystem;

bool IsArchivePath(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string DiskPathRefusal(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return "does not exist";
  if (!fs::is_directory(path, error) && !IsArchivePath(path))
    return "is neither a folder nor an archive";
  return {};
}

MountedDisk MountDisk(const fs::path& path, const std::string& subfolder, bool readEveryEntry) {
  const std::string name = fs::weakly_canonical(fs::absolute(path)).filename().string();
  if (!IsArchivePath(path)) {
    if (!subfolder.empty())
      throw UsageError(path.string() + " is a folder; --subdir picks the disk inside an archive");
    platform::MountDirectory(path);
    return {name, {}, {}, {}};
  }
  disk_archive::ArchiveMount mount;
  try {
    host::ModuleFunction<disk_archive::MountArchiveFunction>(
        "archive", disk_archive::kMountArchiveSymbol)(path.c_str(), subfolder.c_str(),
                                                      readEveryEntry, &mount);
  } catch (const host::ModuleError& error) {
    throw DiskRefusal(path.string() + ": " + error.what());
  }
  if (mount.source == nullptr) {
    std::string message = path.string() + " cannot be opened as a disk: " + mount.error;
    for (const std::string& disk : mount.disks) message += "\n  " + disk;
    throw DiskRefusal(message);
  }
  platform::MountSource(std::move(mount.source), path);
  return {name, std::move(mount.unreachable), std::move(mount.duplicates),
          std::move(mount.damaged)};
}

}  // namespace app
