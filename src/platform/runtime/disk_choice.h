#pragma once
// Which disk a container holds, for every front end that opens one (the binary and the web
// page): a container's own files are the disk when its root holds MENU.DAT; otherwise a disk
// image at its root (a file whose content is a FAT volume, whatever its name) is the disk: the
// only one there, or of several the only one whose own root holds MENU.DAT.

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/disk_source.h"
#include "platform/runtime/fat_image_source.h"

namespace platform {

struct ContainerDisk {
  std::unique_ptr<DiskSource> source;  // nullptr when refused
  std::string error;                   // why; empty when chosen
  std::string imageName;               // the image that is the disk (host name); empty for none
  std::string label;                   // the image's volume label
  std::vector<FatImageFault> faults;   // the image's faults
};

// The disk of `container`; `imageSubfolder` is made the root of an image chosen as the disk.
ContainerDisk DiskInContainer(std::unique_ptr<DiskSource> container,
                              const std::string& imageSubfolder = {});

}  // namespace platform
