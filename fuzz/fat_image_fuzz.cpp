// The FAT image source on a fuzzed image: whatever the input holds, the probe and the mount end,
// and when it mounts, every folder is listed and every entry found, and every file that opens
// reads exactly its size (a file's clusters were all seen inside the image at the mount).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_machine.h"
#include "platform/runtime/fat_image_source.h"
#include "platform/runtime/memory_source.h"

namespace {

// Deeper than the source ever lets a folder be.
constexpr int kDeepestWalk = 64;

void ReadWhole(platform::DiskFileReader& file) {
  std::vector<std::uint8_t> buffer(4096);
  std::uint64_t done = 0;
  while (done < file.SizeBytes()) {
    const std::size_t got = file.ReadAt(done, buffer.data(), buffer.size());
    fuzz::Expect(got > 0);
    done += got;
  }
  fuzz::Expect(done == file.SizeBytes());
}

void Walk(platform::DiskSource& source, const platform::DiskFolder& folder, int depth) {
  fuzz::Expect(depth < kDeepestWalk);
  for (const std::string& name : source.List(folder)) {
    const platform::DiskNode node = source.Find(folder, name);
    fuzz::Expect(node.kind != platform::DiskNodeKind::Missing);
    if (node.kind == platform::DiskNodeKind::Folder) Walk(source, *node.folder, depth + 1);
    if (node.kind != platform::DiskNodeKind::File) continue;
    if (const std::unique_ptr<platform::DiskFileReader> file = node.open()) ReadWhole(*file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto files = platform::MakeMemorySource({{"DISK.IMG", fuzz::Bytes(data, data + size)}});
  std::shared_ptr<platform::DiskFileReader> image = files->Find(*files->Root(), "DISK.IMG").open();
  if (!platform::IsFatImage(*image)) return 0;
  platform::FatImageMount mount = platform::MountFatImage(image, {});
  fuzz::Expect(mount.source != nullptr || !mount.error.empty());
  if (mount.source) Walk(*mount.source, *mount.source->Root(), 0);
  return 0;
}
