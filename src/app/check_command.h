#pragma once
// `diskmag check DIR`: reads a disk as the shell would and reports, per menu entry, what would
// otherwise only show up as a stop, a black screen or a silent music button. Exit status 0 when
// nothing was found, 1 otherwise. The disk may be an archive or a disk image; `subfolder` picks
// the disk among several inside an archive, or a folder inside an image.

#include <filesystem>
#include <string>
#include <vector>

#include "app/disk_mount.h"
#include "platform/pc/machine.h"

namespace app {

// `machine`: the PC the disk is judged for (its --memory above all).
int RunCheckCommand(const std::filesystem::path& disk, const std::string& subfolder = {},
                    const platform::MachineConfig& machine = {});

// The report of CheckMountedDisk as text instead of on standard output, with its status.
struct CheckReport {
  int status = 0;
  std::string text;
};
CheckReport CheckMountedDiskToText(const std::string& label, const MountedDisk& mounted = {},
                                   const platform::MachineConfig& machine = {});

// `diskmag check --watch DISK`: the check, then again after each change of the disk's files, with
// the names that changed, until SIGINT or SIGTERM; the status of the last check.
int RunCheckWatch(const std::filesystem::path& disk, const std::string& subfolder = {},
                  const platform::MachineConfig& machine = {});

// The same checks of the disk mounted now, reported under `label`, with the archive entries the
// mount found unreachable or damaged and the faults of an image's file system as problems, and
// its duplicates as notes; the same status.
int CheckMountedDisk(const std::string& label, const MountedDisk& mounted = {},
                     const platform::MachineConfig& machine = {});

}  // namespace app
