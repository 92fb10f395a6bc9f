#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/command_line.h"

namespace app {
namespace {

[[noreturn]] void Refuse(const std::filesystem::path& path, const std::string& why) {
  throw UsageError("the config file " + path.string() + " " + why);
}

std::string KindOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISFIFO(status.st_mode)) return "a pipe";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "no regular file";
}

}  // namespace

std::optional<std::string> ReadConfigFile(const std::filesystem::path& path, bool given) {
  // What the name leads to is looked at before it is opened: opening a pipe or a device may
  // wait or act.
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) {
    if (errno == ENOENT && !given) return std::nullopt;
    Refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  }
  if (!S_ISREG(seen.st_mode)) Refuse(path, "is " + KindOf(seen) + ", not a file");
  if (std::uint64_t(seen.st_size) > kLargestConfigBytes)
    Refuse(path, "is larger than " + std::to_string(kLargestConfigBytes / 1024) + " KB");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  struct stat opened {};
  std::string text(kLargestConfigBytes + 1, '\0');
  std::size_t done = 0;
  const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                    opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
  while (same && done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += std::size_t(got);
  }
  ::close(fd);
  if (!same) Refuse(path, "changed while it was opened");
  if (done > kLargestConfigBytes)
    Refuse(path, "is larger than " + std::to_string(kLargestConfigBytes / 1024) + " KB");
  text.resize(done);
  return text;
}

std::string Quoted(std::string_view value) {
  // Cut between characters: count UTF-8 lead bytes.
  std::size_t characters = 0, at = 0;
  for (; at < value.size(); ++at) {
    if ((std::uint8_t(value[at]) & 0xC0) == 0x80) continue;
    if (characters == kQuotedValueChars) break;
    ++characters;
  }
  if (at == value.size()) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, at)) + "…\"";
}

}  // namespace app
