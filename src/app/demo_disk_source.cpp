// The built-in demo disk: the files that build_demo_disk computed at build time, compiled into
// the program. Mounting serves them to the DOS layer from memory; nothing on the host is read or
// written. `diskmag demo-disk DIR` writes them out so that an author can start from them.

#include "app/demo_disk_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/new_file.h"
#include "demo_disk/embedded_files.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/memory_source.h"

namespace app {

// The files are read where the program holds them, not copied.
bool MountBuiltInDemoDisk() {
  std::map<std::string, std::span<const std::uint8_t>> files;
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files())
    files.emplace(file.name, std::span<const std::uint8_t>(file.bytes, file.size));
  if (files.empty()) return false;
  platform::MountSource(platform::MakeStaticMemorySource(files));
  return true;
}

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string Lowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

std::string_view KindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return "file";
    case DT_LNK:
      return "link";
    case DT_DIR:
      return "folder";
    case DT_FIFO:
      return "named pipe";
    default:
      return "special file";
  }
}

// The entries of the folder whose names are a demo file's under any case, each as "NAME (kind)".
// Only the names are read: nothing in the folder is opened or followed.
std::vector<std::string> EntriesInTheWay(int folder) {
  std::set<std::string> demoNames;
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files())
    demoNames.insert(Lowered(file.name));
  std::vector<std::string> inTheWay;
  DIR* listing = ::fdopendir(::dup(folder));
  if (listing == nullptr) return {"(the folder cannot be listed)"};
  while (const dirent* entry = ::readdir(listing)) {
    if (demoNames.contains(Lowered(entry->d_name)))
      inTheWay.push_back(std::string(entry->d_name) + " (" + std::string(KindOf(entry->d_type)) +
                         ")");
  }
  ::closedir(listing);
  std::sort(inTheWay.begin(), inTheWay.end());
  return inTheWay;
}

}  // namespace

// The folder is opened once and every file made beneath it, new (O_CREAT | O_EXCL | O_NOFOLLOW):
// what is already there, a user's file under any case, a link, a pipe, is never opened or
// replaced. When anything is in the way, nothing is written.
bool WriteBuiltInDemoDisk(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const Descriptor target{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (target.fd < 0) {
    std::fprintf(stderr, "diskmag demo-disk: cannot open the folder %s: %s\n",
                 folder.string().c_str(), std::strerror(errno));
    return false;
  }
  if (const std::vector<std::string> inTheWay = EntriesInTheWay(target.fd); !inTheWay.empty()) {
    std::fprintf(stderr,
                 "diskmag demo-disk: %s already holds names of the demo disk's files; nothing "
                 "was written:\n",
                 folder.string().c_str());
    for (const std::string& entry : inTheWay) std::fprintf(stderr, "  %s\n", entry.c_str());
    return false;
  }
  std::vector<const char*> written;
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files()) {
    if (const int failure = WriteNewFile(target.fd, file.name, {file.bytes, file.size});
        failure != 0) {
      std::fprintf(stderr, "diskmag demo-disk: cannot write %s: %s\n",
                   (folder / file.name).string().c_str(), std::strerror(failure));
      for (const char* name : written) ::unlinkat(target.fd, name, 0);
      return false;
    }
    written.push_back(file.name);
  }
  std::printf("%zu files of the demo disk written to %s\n", demo_disk::Files().size(),
              folder.string().c_str());
  return true;
}

}  // namespace app
