#include "app/disk_mount.h"

#include "app/command_line.h"
#include "archive/archive_source.h"
#include "host/common/module_loader.h"
#include "platform/runtime/archive_rules.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/host_folder_source.h"

namespace app {
namespace {

namespace fs = std::filesystem;

disk_archive::ArchiveMount MountArchive(const fs::path& path, const std::string& subfolder,
                                        bool readEveryEntry) {
  disk_archive::ArchiveMount mount;
  try {
    host::ModuleFunction<disk_archive::MountArchiveFunction>(
        "archive", disk_archive::kMountArchiveSymbol)(path.c_str(), subfolder.c_str(),
                                                      readEveryEntry, &mount);
  } catch (const host::ModuleError& error) {
    throw DiskRefusal(path.string() + ": " + error.what());
  }
  return mount;
}

[[noreturn]] void Refuse(const fs::path& path, const std::string& why,
                         const std::vector<std::string>& disks = {}) {
  std::string message = path.string() + " cannot be opened as a disk: " + why;
  for (const std::string& disk : disks) message += "\n  " + disk;
  throw DiskRefusal(message);
}

// The disk in an archive, with what the archive's mount reported into `mounted`. `subfolder` goes
// to the archive's choice first; when the archive has no such disk, to a folder inside the image
// the archive holds, if it holds one.
platform::ContainerDisk DiskInArchive(const fs::path& path, const std::string& subfolder,
                                      bool readEveryEntry, MountedDisk& mounted) {
  auto report = [&](disk_archive::ArchiveMount& mount) {
    mounted.unreachable = std::move(mount.unreachable);
    mounted.duplicates = std::move(mount.duplicates);
    mounted.damaged = std::move(mount.damaged);
  };
  disk_archive::ArchiveMount mount = MountArchive(path, subfolder, readEveryEntry);
  if (mount.source == nullptr && !subfolder.empty()) {
    disk_archive::ArchiveMount whole = MountArchive(path, {}, readEveryEntry);
    if (whole.source != nullptr) {
      platform::ContainerDisk disk = platform::DiskInContainer(std::move(whole.source), subfolder);
      if (!disk.imageName.empty() || !disk.error.empty()) {
        report(whole);
        return disk;
      }
    }
  }
  if (mount.source == nullptr) Refuse(path, mount.error, mount.disks);
  report(mount);
  return platform::DiskInContainer(std::move(mount.source));
}

}  // namespace

bool IsArchivePath(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::string DiskPathRefusal(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) return "does not exist";
  if (!fs::is_directory(path, error) && !IsArchivePath(path))
    return "is neither a folder, an archive nor a disk image";
  return {};
}

MountedDisk MountDisk(const fs::path& path, const std::string& subfolder, bool readEveryEntry) {
  MountedDisk mounted{fs::weakly_canonical(fs::absolute(path)).filename().string(), {}, {}, {}, {}};
  if (!IsArchivePath(path)) {
    if (!subfolder.empty())
      throw UsageError(path.string() +
                       " is a folder; --subdir picks the disk inside an archive or an image");
    platform::MountDirectory(path);
    return mounted;
  }
  std::shared_ptr<platform::DiskFileReader> file = platform::OpenHostFile(path);
  if (file == nullptr) Refuse(path, "it cannot be read");
  platform::ContainerDisk disk;
  if (platform::IsFatImage(*file)) {
    platform::FatImageMount image = platform::MountFatImage(std::move(file), subfolder);
    disk = {std::move(image.source), std::move(image.error), path.filename().string(),
            std::move(image.label), std::move(image.faults)};
  } else {
    file.reset();
    disk = DiskInArchive(path, subfolder, readEveryEntry, mounted);
  }
  if (disk.source == nullptr) Refuse(path, disk.error);
  if (!disk.label.empty()) mounted.name = disk.label;
  mounted.imageFaults = std::move(disk.faults);
  platform::MountSource(std::move(disk.source), path);
  return mounted;
}

}  // namespace app
