// The built-in demo disk: the files that build_demo_disk computed at build time, compiled into
// the program. Mounting serves them to the DOS layer from memory; nothing on the host is read or
// written. `diskmag demo-disk DIR` writes them out so that an author can start from them.

#include "app/demo_disk_source.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "demo_disk/embedded_files.h"
#include "platform/runtime/disk.h"

namespace app {

bool MountBuiltInDemoDisk() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files()) {
    files.emplace(file.name, std::vector<std::uint8_t>(file.bytes, file.bytes + file.size));
  }
  if (files.empty()) return false;
  platform::MountMemory(std::move(files));
  return true;
}

bool WriteBuiltInDemoDisk(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    std::fprintf(stderr, "diskmag: cannot create the folder %s\n", folder.string().c_str());
    return false;
  }
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files()) {
    const std::filesystem::path path = folder / file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.bytes), std::streamsize(file.size));
    if (!out) {
      std::fprintf(stderr, "diskmag: cannot write %s\n", path.string().c_str());
      return false;
    }
  }
  std::printf("%zu files of the demo disk written to %s\n", demo_disk::Files().size(),
              folder.string().c_str());
  return true;
}

}  // namespace app
