#pragma once
// FAT12 disk images made in code, for the cases an outside tool never writes: the earliest
// formats without a parameter block, long-name and deleted entries, and damaged file systems
// (chains set by hand). Every geometry is one reserved sector of 512 bytes and two FATs.
//
//   fixtures::FatImage image(fixtures::kFloppy360);
//   const auto file = image.AddFile(fixtures::kRoot, "MENU    DAT", bytes);
//   image.SetFat(file.first, file.first);  // a chain that loops
//   image.bytes …

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct FatGeometry {
  std::uint32_t sizeBytes;
  std::uint8_t media;
  std::uint32_t sectorsPerCluster, rootEntries, sectorsPerFat;
};
inline constexpr FatGeometry kFloppy160{160 * 1024, 0xFE, 1, 64, 1};
inline constexpr FatGeometry kFloppy180{180 * 1024, 0xFC, 1, 64, 2};
inline constexpr FatGeometry kFloppy320{320 * 1024, 0xFF, 2, 112, 1};
inline constexpr FatGeometry kFloppy360{360 * 1024, 0xFD, 2, 112, 2};
inline constexpr FatGeometry kFloppy720{720 * 1024, 0xF9, 2, 112, 3};
inline constexpr FatGeometry kFloppy1200{1200 * 1024, 0xF9, 1, 224, 7};
inline constexpr FatGeometry kFloppy1440{1440 * 1024, 0xF0, 1, 224, 9};
inline constexpr FatGeometry kFloppy2880{2880 * 1024, 0xF0, 2, 240, 9};
// A volume of 32 sectors (16 KB), small enough for a fuzzer's input.
inline constexpr FatGeometry kTinyVolume{16 * 1024, 0xF8, 1, 16, 1};

inline constexpr std::uint32_t kRoot = 0;  // the root folder, for AddFile and AddFolder

struct AddedEntry {
  std::uint32_t first;      // its first cluster
  std::size_t entryOffset;  // where its directory entry lies in the image
};

class FatImage {
 public:
  // With `parameterBlock` false the boot sector is left as the first DOS versions left it.
  explicit FatImage(const FatGeometry& geometry, bool parameterBlock = true);

  // A file or folder in `folder` (kRoot, or a folder's first cluster) under its 11-byte directory
  // name ("NAME    EXT"), its data in fresh consecutive clusters chained to their end.
  AddedEntry AddFile(std::uint32_t folder, const std::string& name83, const std::string& bytes,
                     std::uint8_t attributes = 0x20);
  AddedEntry AddFolder(std::uint32_t folder, const std::string& name83);
  // A raw 32-byte entry (a volume label, a long-name or a deleted entry).
  std::size_t AddEntry(std::uint32_t folder, const Bytes& entry);

  void SetFat(std::uint32_t cluster, std::uint32_t value);
  std::uint32_t Fat(std::uint32_t cluster) const;
  std::size_t ClusterOffset(std::uint32_t cluster) const;

  Bytes bytes;

 private:
  std::uint32_t Allocate(std::size_t sizeBytes);

  FatGeometry geometry_;
  std::uint32_t nextCluster_ = 2;
};

// A 32-byte directory entry.
Bytes DirectoryEntry(const std::string& name83, std::uint8_t attributes, std::uint32_t first,
                     std::uint32_t sizeBytes);

}  // namespace fixtures
