// An archive disk on fuzzed archive bytes: the input is the archive, in any format libarchive
// reads. It is mounted as a run mounts it (listed only where the format has random access), every
// folder reached from the root is listed and every file found opened and read, and then mounted
// again as check mounts it (every entry read). Whatever the bytes, the mount ends with a source or
// a reason, every name leads to a node of the disk, and reads stay within the sizes they give.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "fuzz_machine.h"

namespace {

// Enough of a file to reach its end checks in most inputs, little enough to stay fast.
constexpr std::size_t kReadBytes = 1 << 20;
constexpr int kDeepestWalk = 40;

// The input as a file: an anonymous memory file, named by its descriptor.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("archive", 0)) {
    for (std::size_t done = 0; fd_ >= 0 && done < size;) {
      const ssize_t written = ::write(fd_, data + done, size - done);
      if (written <= 0) break;
      done += std::size_t(written);
    }
  }
  ~InputFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

void ReadFile(platform::DiskFileReader& file) {
  const std::uint64_t size = file.SizeBytes();
  std::vector<std::uint8_t> bytes(kReadBytes);
  const std::size_t got = file.ReadAt(0, bytes.data(), bytes.size());
  fuzz::Expect(got <= size);
  fuzz::Expect(file.ReadAt(size, bytes.data(), 1) == 0);  // nothing lies past the end
}

// Lists every folder reached once (links may lead back to one) and reads every file.
void Walk(platform::DiskSource& source, const platform::DiskFolder& folder,
          std::set<std::string>& seen, int depth) {
  if (depth > kDeepestWalk || !seen.insert(folder.Key()).second) return;
  for (const std::string& name : source.List(folder)) {
    const platform::DiskNode node = source.Find(folder, name);
    if (node.kind == platform::DiskNodeKind::Folder) {
      fuzz::Expect(node.folder != nullptr);
      Walk(source, *node.folder, seen, depth + 1);
    } else if (node.kind == platform::DiskNodeKind::File) {
      fuzz::Expect(bool(node.open));
      if (const std::unique_ptr<platform::DiskFileReader> file = node.open()) ReadFile(*file);
    }
  }
}

void Mount(const std::string& path, bool readEveryEntry) {
  disk_archive::ArchiveMount mount = disk_archive::MountArchive(path, "", readEveryEntry);
  fuzz::Expect((mount.source == nullptr) != mount.error.empty());
  if (mount.source == nullptr) return;
  std::set<std::string> seen;
  Walk(*mount.source, *mount.source->Root(), seen, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const InputFile input(data, size);
  Mount(input.Path(), false);
  Mount(input.Path(), true);
  return 0;
}
