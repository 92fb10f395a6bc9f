// The choice of the disk inside a container: the root's entries are looked at by their DOS
// names, and each file there is probed for a FAT volume by its first sectors only.

#include "platform/runtime/disk_choice.h"

#include <utility>

#include "platform/runtime/dos_names.h"

namespace platform {
namespace {

bool HoldsMenu(DiskSource& source, const DiskFolder& folder) {
  for (const std::string& name : source.List(folder))
    if (DosNameOfHostName(name) == "MENU.DAT") return true;
  return false;
}

struct Image {
  std::string hostName;
  std::shared_ptr<DiskFileReader> reader;
};

std::vector<Image> ImagesAtRoot(DiskSource& source, const DiskFolder& root) {
  std::vector<Image> images;
  for (const std::string& name : source.List(root)) {
    const DiskNode node = source.Find(root, name);
    if (node.kind != DiskNodeKind::File) continue;
    std::shared_ptr<DiskFileReader> reader = node.open();
    if (reader && IsFatImage(*reader)) images.push_back({name, std::move(reader)});
  }
  return images;
}

ContainerDisk Mounted(Image& image, const std::string& subfolder) {
  FatImageMount mount = MountFatImage(image.reader, subfolder);
  if (!mount.source) return {nullptr, image.hostName + " in it " + mount.error, {}, {}, {}};
  return {
      std::move(mount.source), {}, image.hostName, std::move(mount.label), std::move(mount.faults)};
}

}  // namespace

ContainerDisk DiskInContainer(std::unique_ptr<DiskSource> container,
                              const std::string& imageSubfolder) {
  const std::shared_ptr<DiskFolder> root = container->Root();
  if (HoldsMenu(*container, *root)) return {std::move(container), {}, {}, {}, {}};
  std::vector<Image> images = ImagesAtRoot(*container, *root);
  if (images.empty()) return {std::move(container), {}, {}, {}, {}};
  if (images.size() == 1) return Mounted(images.front(), imageSubfolder);
  std::vector<ContainerDisk> withMenu;
  std::string names;
  for (Image& image : images) {
    names += (names.empty() ? "" : ", ") + image.hostName;
    ContainerDisk disk = Mounted(image, imageSubfolder);
    if (disk.source && HoldsMenu(*disk.source, *disk.source->Root()))
      withMenu.push_back(std::move(disk));
  }
  if (withMenu.size() == 1) return std::move(withMenu.front());
  return {
      nullptr, "it holds several disk images (" + names + "); unpack the one to read", {}, {}, {}};
}

}  // namespace platform
