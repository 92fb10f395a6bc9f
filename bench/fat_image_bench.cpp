// The mount of a FAT16 disk image against the image's size: the mount walks every folder and
// chain once, so its time and memory grow with the image, not faster. Each image is as full of
// entries as it can be: a folder whose chain takes a seventeenth of the clusters, holding one
// file of one cluster for every entry those clusters have room for; once sound, once with every
// file crossing the first (a fault for each).

#include <cstdio>
#include <map>
#include <memory>

#include "bench_support.h"
#include "platform/runtime/fat_image_source.h"
#include "platform/runtime/memory_source.h"

namespace {

constexpr std::uint32_t kSector = 512, kRootEntries = 512, kEntry = 32;

void Put16(bench::Bytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = std::uint8_t(value);
  bytes[at + 1] = std::uint8_t(value >> 8);
}

void PutEntry(bench::Bytes& bytes, std::size_t at, const char* name83, std::uint8_t attributes,
              std::uint32_t first, std::uint32_t sizeBytes) {
  std::copy_n(name83, 11, bytes.begin() + std::ptrdiff_t(at));
  bytes[at + 11] = attributes;
  Put16(bytes, at + 26, first);
  Put16(bytes, at + 28, sizeBytes & 0xFFFF);
  Put16(bytes, at + 30, sizeBytes >> 16);
}

// A FAT16 volume of `megabytes` with one cluster per sector, filled as the top says; `crossed`:
// every file starts in the first file's cluster, so that each one is a fault of its own.
bench::Bytes FullImage(std::uint32_t megabytes, bool crossed) {
  const std::uint32_t sectors = megabytes * 2048;
  const std::uint32_t fatSectors = (sectors * 2 + kSector - 1) / kSector;
  const std::uint32_t rootOffset = kSector * (1 + 2 * fatSectors);
  const std::uint32_t dataOffset = rootOffset + kRootEntries * kEntry;
  const std::uint32_t clusters = (sectors * kSector - dataOffset) / kSector;
  bench::Bytes bytes(std::size_t(sectors) * kSector, 0);
  bytes[0] = 0xEB;
  Put16(bytes, 11, kSector);
  bytes[13] = 1;
  Put16(bytes, 14, 1);
  bytes[16] = 2;
  Put16(bytes, 17, kRootEntries);
  Put16(bytes, 19, sectors < 0x10000 ? sectors : 0);
  Put16(bytes, 32, sectors < 0x10000 ? 0 : sectors & 0xFFFF);
  Put16(bytes, 34, sectors < 0x10000 ? 0 : sectors >> 16);
  bytes[21] = 0xF8;
  Put16(bytes, 22, fatSectors);
  auto setFat = [&](std::uint32_t cluster, std::uint32_t value) {
    Put16(bytes, kSector + cluster * 2, value);
  };
  setFat(0, 0xFFF8);
  setFat(1, 0xFFFF);
  const std::uint32_t folderClusters = clusters / 17;
  PutEntry(bytes, rootOffset, "D          ", 0x10, 2, 0);
  for (std::uint32_t i = 0; i < folderClusters; ++i)
    setFat(2 + i, i + 1 < folderClusters ? 3 + i : 0xFFFF);
  const std::uint32_t files = folderClusters * (kSector / kEntry);
  for (std::uint32_t i = 0; i < files; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "%08XDAT", i);
    const std::uint32_t first = 2 + folderClusters + (crossed ? 0 : i);
    PutEntry(bytes, dataOffset + std::size_t(i) * kEntry, name, 0x20, first, kSector);
    setFat(first, 0xFFFF);
  }
  return bytes;
}

void Mount(benchmark::State& state, bool crossed) {
  const auto megabytes = std::uint32_t(state.range(0));
  auto files = platform::MakeMemorySource({{"DISK.IMG", FullImage(megabytes, crossed)}});
  const std::shared_ptr<platform::DiskFileReader> image =
      files->Find(*files->Root(), "DISK.IMG").open();
  std::size_t faults = 0;
  for (auto _ : state) {
    platform::FatImageMount mount = platform::MountFatImage(image, {});
    faults = mount.faults.size();
    benchmark::DoNotOptimize(mount.source);
  }
  state.counters["MB"] = double(megabytes);
  state.counters["faults"] = double(faults);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image->SizeBytes()));
}

void MountFullImage(benchmark::State& state) { Mount(state, false); }
void MountImageOfCrossedFiles(benchmark::State& state) { Mount(state, true); }

}  // namespace

DISKMAG_BENCHMARK(MountFullImage)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
DISKMAG_BENCHMARK(MountImageOfCrossedFiles)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond);
