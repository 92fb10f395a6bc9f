#include "host/common/recent_disks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

// A path as the kernel takes it, without its terminating NUL; a list of kRecentDisksKept of
// them fits below kMaxFileBytes.
constexpr std::size_t kMaxLineBytes = 4095;
constexpr std::size_t kMaxFileBytes = 64 * 1024;

void Warn(const fs::path& file, const std::string& what) {
  std::fprintf(stderr, "diskmag: the list of recent disks %s %s\n", file.c_str(), what.c_str());
}

// The file's bytes, at most kMaxFileBytes + 1 of them; nullopt when it cannot be read (an error
// other than its absence is in `error`).
std::optional<std::string> ReadBounded(const fs::path& file, std::string& error) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT) error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes(kMaxFileBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) error = std::strerror(errno);
    if (count <= 0) break;
    filled += std::size_t(count);
  }
  ::close(fd);
  if (!error.empty()) return std::nullopt;
  bytes.resize(filled);
  return bytes;
}

// The paths of a list's text, or the reason it is damaged.
std::vector<fs::path> ParseList(std::string_view text, std::string& damage) {
  if (text.size() > kMaxFileBytes) {
    damage = "is longer than " + std::to_string(kMaxFileBytes / 1024) + " KB";
    return {};
  }
  if (text.find('\0') != std::string_view::npos) {
    damage = "holds a NUL byte";
    return {};
  }
  std::vector<fs::path> disks;
  int number = 0;
  while (!text.empty()) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    ++number;
    if (line.empty()) continue;
    if (line.front() != '/' || line.size() > kMaxLineBytes) {
      damage = std::string(line.front() != '/' ? "has a line that is no absolute path"
                                               : "has a line longer than any path") +
               " (line " + std::to_string(number) + ")";
      return {};
    }
    const fs::path disk(line);
    if (std::find(disks.begin(), disks.end(), disk) == disks.end()) disks.push_back(disk);
  }
  if (disks.size() > kRecentDisksKept) disks.resize(kRecentDisksKept);
  return disks;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(std::size_t(count));
  }
  return true;
}

// `text` as the whole of `file`: written to a temporary file beside it and renamed over it, so
// that a reader never sees half a list. The reason when it failed.
std::string ReplaceFile(const fs::path& file, std::string_view text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) return error.message();
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::string reason;
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) reason = std::strerror(errno);
  if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
  if (reason.empty() && ::rename(temporary.c_str(), file.c_str()) != 0)
    reason = std::strerror(errno);
  if (!reason.empty()) ::unlink(temporary.c_str());
  return reason;
}

fs::path Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

}  // namespace

fs::path RecentDisksPath() {
  fs::path state = Variable("XDG_STATE_HOME");
  if (state.empty() && !Variable("HOME").empty()) state = Variable("HOME") / ".local" / "state";
  return state.empty() ? fs::path() : state / "diskmag" / "recent-disks";
}

std::vector<fs::path> ReadRecentDisks(const fs::path& file) {
  std::string error, damage;
  const std::optional<std::string> text = ReadBounded(file, error);
  if (!error.empty()) Warn(file, "cannot be read (" + error + "); it is left out");
  if (!text) return {};
  std::vector<fs::path> disks = ParseList(*text, damage);
  if (!damage.empty()) Warn(file, damage + "; it is left out and replaced by the next disk opened");
  return disks;
}

bool AddRecentDisk(const fs::path& file, const fs::path& disk) {
  std::error_code ignored;
  const fs::path absolute = fs::absolute(disk, ignored).lexically_normal();
  std::string name = absolute.string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // A name the list cannot hold on one line stays out of it.
  if (name.empty() || name.find('\n') != std::string::npos || name.size() > kMaxLineBytes)
    return true;
  std::vector<fs::path> disks = ReadRecentDisks(file);
  std::erase(disks, fs::path(name));
  disks.insert(disks.begin(), fs::path(name));
  if (disks.size() > kRecentDisksKept) disks.resize(kRecentDisksKept);
  std::string text;
  for (const fs::path& kept : disks) text += kept.string() + "\n";
  if (const std::string reason = ReplaceFile(file, text); !reason.empty()) {
    Warn(file, "cannot be written (" + reason + ")");
    return false;
  }
  return true;
}

}  // namespace host
