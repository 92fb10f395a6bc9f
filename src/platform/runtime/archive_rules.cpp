#include "platform/runtime/archive_rules.h"

#include <algorithm>
#include <set>

#include "platform/runtime/cp437.h"
#include "platform/runtime/dos_names.h"

namespace platform {
namespace {

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The folders that hold a menu.dat, "" for the root, sorted, each once.
std::vector<std::string> DiskFolders(const std::vector<ListedName>& names) {
  std::vector<std::string> folders;
  for (const ListedName& name : names)
    if (!name.folder && UpperAscii(std::string(BaseName(name.path))) == "MENU.DAT")
      folders.emplace_back(Parent(name.path));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

// The folders at the top; none when a file lies at the root.
std::set<std::string> TopFolders(const std::vector<ListedName>& names) {
  std::set<std::string> tops;
  for (const ListedName& name : names) {
    const std::size_t slash = name.path.find('/');
    if (slash != std::string::npos)
      tops.insert(name.path.substr(0, slash));
    else if (name.folder)
      tops.insert(name.path);
    else
      return {};
  }
  return tops;
}

}  // namespace

EntryRefusal RefusalAfter(std::uint64_t producedBytes, std::uint64_t rawBytes) {
  if (producedBytes >= kArchiveEntryLimitBytes) return EntryRefusal::TooLarge;
  if (producedBytes > kArchiveRatioCheckAfterBytes &&
      producedBytes / std::max<std::uint64_t>(rawBytes, 1) > kArchiveRatioLimit)
    return EntryRefusal::ExpandsTooFar;
  return EntryRefusal::None;
}

std::string_view RefusalText(EntryRefusal refusal) {
  switch (refusal) {
    case EntryRefusal::TooLarge:
      return "it is too large (2 GiB or more)";
    case EntryRefusal::ExpandsTooFar:
      return "it expands too far (more than 1000 : 1)";
    case EntryRefusal::None:
      break;
  }
  return "";
}

DiskChoice ChooseDiskFolder(const std::vector<ListedName>& names) {
  const std::vector<std::string> disks = DiskFolders(names);
  if (!disks.empty() && disks.front().empty()) return {};
  if (disks.size() == 1) return {disks.front(), {}};
  if (disks.size() > 1) return {{}, disks};
  const std::set<std::string> tops = TopFolders(names);
  return {tops.size() == 1 ? *tops.begin() : "", {}};
}

bool IsUnflaggedUtf8Name(std::string_view bytes) {
  bool beyond = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t from = at;
    const char32_t c = DecodeUtf8(bytes, at);
    if (c == 0xFFFD && at == from + 1) return false;  // malformed
    beyond = beyond || c >= 0x80;
  }
  return beyond;
}

std::string UnflaggedName(std::string_view storedBytes) {
  return IsUnflaggedUtf8Name(storedBytes) ? std::string(storedBytes)
                                          : platform::Utf8FromCp437(storedBytes);
}

// The disk inside a container: the root's entries are looked at by their DOS names, and each
// file there is probed for a FAT volume by its first sectors only.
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
