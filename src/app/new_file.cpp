#include "app/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace app {

int WriteNewFile(int folder, const char* name, std::span<const std::uint8_t> bytes) {
  const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int failure = 0;
  for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count > 0) done += std::size_t(count);
    if (count < 0 && errno != EINTR) failure = errno;
    if (count == 0) failure = ENOSPC;
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) ::unlinkat(folder, name, 0);
  return failure;
}

namespace {

// Writes beside `name` under a name of its own, then renames it over `name`.
int ReplaceFile(int folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string beside = "." + name + ".diskmag-" + std::to_string(::getpid());
  if (const int failure = WriteNewFile(folder, beside.c_str(), bytes); failure != 0) return failure;
  if (::renameat(folder, beside.c_str(), folder, name.c_str()) == 0) return 0;
  const int failure = errno;
  ::unlinkat(folder, beside.c_str(), 0);
  return failure;
}

}  // namespace

int WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    bool replace) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const std::string name = path.filename().string();
  const int failure =
      replace ? ReplaceFile(fd, name, bytes) : WriteNewFile(fd, name.c_str(), bytes);
  ::close(fd);
  return failure;
}

}  // namespace app
