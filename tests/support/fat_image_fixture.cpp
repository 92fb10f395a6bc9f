/*
 * Builds a FAT12 disk image in memory: a boot sector, two FAT copies, the root directory, then the
 * data clusters. The constructor zeroes the image and sets the two reserved FAT entries; AddFile
 * and AddFolder then take clusters from a counter that moves forward and write an entry into the
 * parent directory. A folder has to be added before its contents, since its first cluster is what
 * names it as a parent.
 */
#include "support/fat_image_fixture.h"

#include <algorithm>

namespace fixtures {
namespace {

constexpr std::size_t kSector = 512, kEntry = 32;

void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = std::uint8_t(value);
  bytes[at + 1] = std::uint8_t(value >> 8);
}

void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

}  // namespace

Bytes DirectoryEntry(const std::string& name83, std::uint8_t attributes, std::uint32_t first,
                     std::uint32_t sizeBytes) {
  Bytes entry(kEntry, 0);
  std::copy_n(name83.begin(), std::min<std::size_t>(name83.size(), 11), entry.begin());
  entry[11] = attributes;
  Put16(entry, 26, first);
  Put32(entry, 28, sizeBytes);
  return entry;
}

FatImage::FatImage(const FatGeometry& geometry, bool parameterBlock)
    : bytes(geometry.sizeBytes, 0), geometry_(geometry) {
  if (parameterBlock) {
    bytes[0] = 0xEB;
    bytes[1] = 0x3C;
    bytes[2] = 0x90;
    Put16(bytes, 11, kSector);
    bytes[13] = std::uint8_t(geometry.sectorsPerCluster);
    Put16(bytes, 14, 1);
    bytes[16] = 2;
    Put16(bytes, 17, geometry.rootEntries);
    Put16(bytes, 19, geometry.sizeBytes / kSector);
    bytes[21] = geometry.media;
    Put16(bytes, 22, geometry.sectorsPerFat);
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
  }
  SetFat(0, 0xF00u | geometry.media);
  SetFat(1, 0xFFF);
}

void FatImage::SetFat(std::uint32_t cluster, std::uint32_t value) {
  for (std::size_t copy = 0; copy < 2; ++copy) {
    // An entry takes 12 bits, so two share three bytes: cluster 2 is the low 12 bits of the pair
    // at FAT byte 3, cluster 3 the high 12 bits of the pair at byte 4. The neighbour's four bits
    // in the pair must survive the write.
    const std::size_t at = kSector + copy * geometry_.sectorsPerFat * kSector + cluster * 3 / 2;
    const std::uint32_t pair = bytes[at] | (bytes[at + 1] << 8);
    const std::uint32_t merged =
        cluster % 2 != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
    Put16(bytes, at, merged);
  }
}

std::uint32_t FatImage::Fat(std::uint32_t cluster) const {
  const std::size_t at = kSector + cluster * 3 / 2;
  const std::uint32_t pair = bytes[at] | (bytes[at + 1] << 8);
  return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
}

std::size_t FatImage::ClusterOffset(std::uint32_t cluster) const {
  const std::size_t root = kSector * (1 + 2 * geometry_.sectorsPerFat);
  // The root directory is rounded up to whole sectors and the data area begins with cluster 2:
  // with 9 sectors per FAT and 224 root entries, the root starts at byte 9728 and cluster 2 at
  // 16896.
  const std::size_t data =
      root + (geometry_.rootEntries * kEntry + kSector - 1) / kSector * kSector;
  return data + (cluster - 2) * geometry_.sectorsPerCluster * kSector;
}

std::uint32_t FatImage::Allocate(std::size_t sizeBytes) {
  const std::size_t clusterBytes = geometry_.sectorsPerCluster * kSector;
  // Zero bytes still get one cluster, which AddFolder relies on. The clusters are consecutive, so
  // AddFile can copy its data in one run.
  const std::size_t count = std::max<std::size_t>(1, (sizeBytes + clusterBytes - 1) / clusterBytes);
  const std::uint32_t first = nextCluster_;
  for (std::size_t i = 0; i < count; ++i)
    SetFat(first + std::uint32_t(i), i + 1 < count ? first + std::uint32_t(i) + 1 : 0xFFF);
  nextCluster_ += std::uint32_t(count);
  return first;
}

std::size_t FatImage::AddEntry(std::uint32_t folder, const Bytes& entry) {
  const std::size_t start =
      folder == kRoot ? kSector * (1 + 2 * geometry_.sectorsPerFat) : ClusterOffset(folder);
  // A zero first byte marks a free slot, so entries fill a directory in the order they are added.
  std::size_t at = start;
  while (bytes[at] != 0) at += kEntry;
  std::copy(entry.begin(), entry.end(), bytes.begin() + std::ptrdiff_t(at));
  return at;
}

AddedEntry FatImage::AddFile(std::uint32_t folder, const std::string& name83,
                             const std::string& data, std::uint8_t attributes) {
  // An empty file owns no cluster, and its entry stores 0 as the first one.
  const std::uint32_t first = data.empty() ? 0 : Allocate(data.size());
  if (first != 0)
    std::copy(data.begin(), data.end(), bytes.begin() + std::ptrdiff_t(ClusterOffset(first)));
  return {first,
          AddEntry(folder, DirectoryEntry(name83, attributes, first, std::uint32_t(data.size())))};
}

AddedEntry FatImage::AddFolder(std::uint32_t folder, const std::string& name83) {
  const std::uint32_t first = Allocate(0);
  AddEntry(first, DirectoryEntry(".          ", 0x10, first, 0));
  AddEntry(first, DirectoryEntry("..         ", 0x10, folder, 0));
  return {first, AddEntry(folder, DirectoryEntry(name83, 0x10, first, 0))};
}

}  // namespace fixtures
