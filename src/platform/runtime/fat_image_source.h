#pragma once
// A disk source on the FAT12 or FAT16 file system of a raw sector image (a floppy of 160 KB to
// 2.88 MB, or a small hard disk volume), read through the image's own reader and never written.
//
// The source lists what DOS listed: 8.3 entries only (the long-name entries of later systems
// are skipped, as DOS skips them), never deleted entries, "." and "..", or the volume label,
// which names the disk instead. The layout comes from the boot sector's BIOS parameter block or,
// for the earliest formats that have none, from the image's size and the media byte that starts
// its FAT.
//
// The mount reads the FAT and walks every folder and every cluster chain once, so that every
// fault of the file system is known from then on, each with the entry it hits: a chain that
// loops, crosses another or leaves the cluster range, a folder that contains itself, a size
// beyond the chain, a cluster past the end of a truncated image. Every cluster is walked at most
// once, so the work and the memory are bounded by the image's size. A file with a fault is not
// opened (DOS error 5), with one line on standard error naming it; a folder with a fault lists
// what its readable clusters hold.

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/disk_source.h"

namespace platform {

// True when the image's content is a FAT volume (a boot sector with a parameter block, or one of
// the earliest formats by size and media byte), whatever its name.
bool IsFatImage(DiskFileReader& image);

struct FatImageFault {
  std::string path;  // the entry, as DOS names it from the disk's root ("SUB\FILE.TXT")
  std::string what;  // what is wrong with it
};

struct FatImageMount {
  std::unique_ptr<DiskSource> source;  // nullptr when the image cannot be mounted
  std::string error;                   // why not; empty when mounted
  std::string label;                   // the volume label (UTF-8); empty when it has none
  std::vector<FatImageFault> faults;   // every fault the mount found, in the order met
};

// Mounts the image; `subfolder` ('\' or '/' between names) makes a folder of it the disk's root.
FatImageMount MountFatImage(std::shared_ptr<DiskFileReader> image, const std::string& subfolder);

}  // namespace platform
