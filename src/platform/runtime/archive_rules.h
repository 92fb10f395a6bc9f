#pragma once
// The rules every reader of a disk inside an archive follows, the desktop's (archive/, through
// libarchive) and the web page's (a zip read in the browser) alike: which folder of the archive
// is the disk, whether a disk image inside is the disk, how a name stored without the UTF-8 flag
// is read, and how far an entry may expand before it is refused.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/disk_source.h"
#include "platform/runtime/fat_image_source.h"

namespace platform {

// An entry of 2 GiB or more is never read past that point.
inline constexpr std::uint64_t kArchiveEntryLimitBytes = 2ull << 30;
// After its first MiB, an entry that has expanded more than 1000 : 1 is an archive bomb.
inline constexpr std::uint64_t kArchiveRatioCheckAfterBytes = 1ull << 20;
inline constexpr std::uint64_t kArchiveRatioLimit = 1000;
// The page holds a disk in its memory: at most this much in all.
inline constexpr std::uint64_t kPageDiskLimitBytes = 512ull << 20;

enum class EntryRefusal { None, TooLarge, ExpandsTooFar };

// Whether an entry that has given `producedBytes` from `rawBytes` of the archive must stop.
EntryRefusal RefusalAfter(std::uint64_t producedBytes, std::uint64_t rawBytes);
// Why, as the end of a sentence naming the entry ("it is too large (2 GiB or more)"); "" for
// None. The text ends in a zero byte.
std::string_view RefusalText(EntryRefusal refusal);

// One name of an archive's listing, with "/" between its folders and none at its end.
struct ListedName {
  std::string path;
  bool folder = false;
};

// The disk of an archive: the root when it holds menu.dat (in any case of letters); else the one
// folder that holds one; else the only folder at the top, when nothing else is there; else the
// root. Several folders with a menu.dat make no choice: they are listed, sorted.
struct DiskChoice {
  std::string folder;                // "" for the root
  std::vector<std::string> several;  // the folders holding menu.dat, when there is no choice
};
DiskChoice ChooseDiskFolder(const std::vector<ListedName>& names);

// A name stored without the UTF-8 flag is code page 437, as DOS archivers wrote it, unless its
// bytes are well-formed UTF-8 with a character beyond ASCII: Info-ZIP on Unix stores UTF-8 names
// so (a DOS name would need a box-drawing glyph before an accented letter to look like that).
bool IsUnflaggedUtf8Name(std::string_view storedBytes);
// The name as UTF-8 by that rule.
std::string UnflaggedName(std::string_view storedBytes);

// The disk of a container once its folder is chosen (its source: the archive's disk, or the files
// the page was given): the container's own files when its root holds MENU.DAT; otherwise a disk
// image at its root (a file whose content is a FAT volume, whatever its name) is the disk: the
// only one there, or of several the only one whose own root holds MENU.DAT.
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
