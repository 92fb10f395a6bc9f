// The entry point of the module diskmag-archive, which the program opens when a disk is an
// archive; only this function is visible outside the module.

#include "archive/archive_source.h"

extern "C" __attribute__((visibility("default"))) void diskmag_mount_archive(
    const char* archive, const char* subfolder, bool readEveryEntry,
    disk_archive::ArchiveMount* out) {
  *out = disk_archive::MountArchive(archive, subfolder, readEveryEntry);
}
