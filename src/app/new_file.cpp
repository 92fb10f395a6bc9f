#include "app/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace app
